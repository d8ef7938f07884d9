#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json_fields.hpp"

namespace zendaro {

// Reads a command's camelCase argument keys in parameter order. The first failure is kept
// ("invalid args `{key}` for command `{cmd}`: {message}") and later reads return defaults,
// so a parser reads every parameter and the registry refuses the call before the body runs.
class ArgReader {
 public:
  ArgReader(std::string_view command, const nlohmann::json& args);

  std::string text(std::string_view key);
  std::optional<std::string> opt_text(std::string_view key);
  bool boolean(std::string_view key);
  std::optional<bool> opt_bool(std::string_view key);
  std::int64_t int64(std::string_view key);
  std::optional<std::int64_t> opt_int64(std::string_view key);
  std::uint64_t uint64(std::string_view key);
  // 0..4294967295: -1 and 1.5 are refused.
  std::optional<std::uint32_t> opt_uint32(std::string_view key);
  // An array of texts; another type, or an item that is not text, is refused.
  std::vector<std::string> text_list(std::string_view key);
  double number(std::string_view key);
  std::optional<double> opt_number(std::string_view key);
  // A record argument: any JSON value the record's own reader (from_json) accepts.
  template <class T>
  T record(std::string_view key);
  template <class T>
  std::optional<T> opt_record(std::string_view key);
  // The raw value of a required key (any JSON type except a missing key).
  nlohmann::json value(std::string_view key);

  // A value the parser read but the command cannot take: the same argument error as a wrong
  // type, so the body never runs.
  void refuse(std::string_view key, std::string_view message) { fail(key, message); }

  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  const std::string& command() const { return command_; }

 private:
  // The value under key, or nullptr when absent; records a missing-key error for required reads.
  const nlohmann::json* find(std::string_view key, bool required);
  void fail(std::string_view key, std::string_view message);
  // The read value, or nothing with the first failure kept.
  template <class T>
  std::optional<T> take(std::string_view key, std::expected<T, json_fields::FieldError> read);
  std::optional<std::string> opt_text_impl(std::string_view key, bool required);
  std::optional<bool> opt_bool_impl(std::string_view key, bool required);
  std::optional<std::int64_t> opt_int64_impl(std::string_view key, bool required);
  std::optional<double> opt_number_impl(std::string_view key, bool required);

  std::string command_;
  const nlohmann::json& args_;
  bool failed_ = false;
  std::string error_;
};

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view message);
std::string missing_key_text(std::string_view command, std::string_view key);

template <class T>
T ArgReader::record(std::string_view key) {
  const nlohmann::json* v = find(key, true);
  if (!v) return T{};
  try {
    return v->get<T>();
  } catch (const std::exception& e) {
    fail(key, e.what());
    return T{};
  }
}

template <class T>
std::optional<T> ArgReader::opt_record(std::string_view key) {
  const nlohmann::json* v = find(key, false);
  if (!v) return std::nullopt;
  try {
    return v->get<T>();
  } catch (const std::exception& e) {
    fail(key, e.what());
    return std::nullopt;
  }
}

}  // namespace zendaro
