/*
 * Turns SQLite, JSON and system failures into the one error value and renders that value as
 * display text. The from_ functions fix the kind and keep the bare message; display() adds the
 * kind's prefix only when asked, so message() stays free of it.
 */
#include "errors/error.hpp"

#include <cstring>

namespace zendaro {

namespace {
constexpr std::string_view kDatabase = "Database error: ";
constexpr std::string_view kIo = "IO error: ";
constexpr std::string_view kSerialization = "Serialization error: ";
constexpr std::string_view kNotFound = "Not found: ";
constexpr std::string_view kValidation = "Validation error: ";
constexpr std::string_view kInternal = "Internal error: ";
}  // namespace

RezeziDivoz RezeziDivoz::from_sqlite(int result_code, std::string_view message) {
  RezeziDivoz error{ErrorKind::Database, std::string(message)};
  // The constructor leaves the code at 0, so it is set afterwards; the other factories keep the 0.
  error.sqlite_code_ = result_code;
  return error;
}

RezeziDivoz RezeziDivoz::from_json(const std::exception& error) {
  return {ErrorKind::Serialization, error.what()};
}

RezeziDivoz RezeziDivoz::from_errno(int error_number) {
  return from_error_code(std::error_code(error_number, std::generic_category()));
}

RezeziDivoz RezeziDivoz::from_error_code(const std::error_code& code) {
  return {ErrorKind::Io, code.message()};
}

std::string RezeziDivoz::display() const {
  std::string_view prefix;
  switch (kind_) {
    case ErrorKind::Database: prefix = kDatabase; break;
    case ErrorKind::Io: prefix = kIo; break;
    case ErrorKind::Serialization: prefix = kSerialization; break;
    case ErrorKind::NotFound: prefix = kNotFound; break;
    case ErrorKind::Validation: prefix = kValidation; break;
    case ErrorKind::Internal: prefix = kInternal; break;
    // Keeps the prefix empty, so a refusal reads as written: Page with "x" gives "x", while
    // NotFound gives "Not found: x".
    case ErrorKind::Page: break;
  }
  std::string text;
  text.reserve(prefix.size() + message_.size());
  text.append(prefix).append(message_);
  return text;
}

}  // namespace zendaro
