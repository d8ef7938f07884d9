#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <system_error>

namespace zendaro {

// Page: a use case's fixed refusal ("A project needs a name."), shown to the page as it is.
enum class ErrorKind { Database, Io, Serialization, NotFound, Validation, Internal, Page };

// The one error of the native side. Its display text is what commands hand to the web side.
class RezeziDivoz {
 public:
  static RezeziDivoz database(std::string message) { return {ErrorKind::Database, std::move(message)}; }
  static RezeziDivoz io(std::string message) { return {ErrorKind::Io, std::move(message)}; }
  static RezeziDivoz serialization(std::string message) {
    return {ErrorKind::Serialization, std::move(message)};
  }
  static RezeziDivoz not_found(std::string message) { return {ErrorKind::NotFound, std::move(message)}; }
  static RezeziDivoz validation(std::string message) { return {ErrorKind::Validation, std::move(message)}; }
  static RezeziDivoz internal(std::string message) { return {ErrorKind::Internal, std::move(message)}; }
  static RezeziDivoz page(std::string text) { return {ErrorKind::Page, std::move(text)}; }

  // SQLite result code plus the connection's message (sqlite3_errmsg) or sqlite3_errstr.
  static RezeziDivoz from_sqlite(int result_code, std::string_view message);
  // A JSON reader or writer failure (nlohmann::json::exception::what()).
  static RezeziDivoz from_json(const std::exception& error);
  static RezeziDivoz from_errno(int error_number);
  static RezeziDivoz from_error_code(const std::error_code& code);

  ErrorKind kind() const { return kind_; }
  // The carried text, without the case prefix.
  const std::string& message() const { return message_; }
  // The sqlite result code for Database errors, 0 otherwise.
  int sqlite_code() const { return sqlite_code_; }
  std::string display() const;

  bool operator==(const RezeziDivoz&) const = default;

 private:
  RezeziDivoz(ErrorKind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

  ErrorKind kind_;
  std::string message_;
  int sqlite_code_ = 0;
};

using Error = RezeziDivoz;

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(Error error) { return std::unexpected<Error>(std::move(error)); }
// A use case's refusal in the page's own words.
inline std::unexpected<Error> refuse(std::string_view text) { return fail(Error::page(std::string(text))); }

}  // namespace zendaro
