#include "registry/args.hpp"

#include <fmt/format.h>

#include <limits>

namespace zendaro {

namespace {
const nlohmann::json& empty_object() {
  static const nlohmann::json empty = nlohmann::json::object();
  return empty;
}

std::string type_message(std::string_view expected, const nlohmann::json& v) {
  return fmt::format("type must be {}, but is {}", expected, v.type_name());
}
}  // namespace

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view message) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, message);
}

std::string missing_key_text(std::string_view command, std::string_view key) {
  return fmt::format("command {} missing required key {}", command, key);
}

ArgReader::ArgReader(std::string_view command, const nlohmann::json& args)
    : command_(command), args_(args.is_object() ? args : empty_object()) {}

void ArgReader::fail(std::string_view key, std::string_view message) {
  if (failed_) return;
  failed_ = true;
  error_ = invalid_args_text(key, command_, message);
}

const nlohmann::json* ArgReader::find(std::string_view key, bool required) {
  if (failed_) return nullptr;
  auto it = args_.find(key);
  if (it == args_.end() || (!required && it->is_null())) {
    if (required) fail(key, missing_key_text(command_, key));
    return nullptr;
  }
  return &*it;
}

std::string ArgReader::text(std::string_view key) { return opt_text_impl(key, true).value_or(""); }

std::optional<std::string> ArgReader::opt_text(std::string_view key) { return opt_text_impl(key, false); }

std::optional<std::string> ArgReader::opt_text_impl(std::string_view key, bool required) {
  const nlohmann::json* v = find(key, required);
  if (!v) return std::nullopt;
  if (!v->is_string()) {
    fail(key, type_message("string", *v));
    return std::nullopt;
  }
  return v->get<std::string>();
}

bool ArgReader::boolean(std::string_view key) { return opt_bool_impl(key, true).value_or(false); }

std::optional<bool> ArgReader::opt_bool(std::string_view key) { return opt_bool_impl(key, false); }

std::optional<bool> ArgReader::opt_bool_impl(std::string_view key, bool required) {
  const nlohmann::json* v = find(key, required);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) {
    fail(key, type_message("boolean", *v));
    return std::nullopt;
  }
  return v->get<bool>();
}

std::int64_t ArgReader::int64(std::string_view key) { return opt_int64_impl(key, true).value_or(0); }

std::optional<std::int64_t> ArgReader::opt_int64(std::string_view key) { return opt_int64_impl(key, false); }

std::optional<std::int64_t> ArgReader::opt_int64_impl(std::string_view key, bool required) {
  const nlohmann::json* v = find(key, required);
  if (!v) return std::nullopt;
  // A fraction or an out-of-range unsigned is refused instead of silently truncated.
  if (v->is_number_unsigned() &&
      v->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    fail(key, fmt::format("integer {} is out of range for a 64-bit signed integer", v->dump()));
    return std::nullopt;
  }
  if (!v->is_number_integer()) {
    fail(key, type_message("integer", *v));
    return std::nullopt;
  }
  return v->get<std::int64_t>();
}

double ArgReader::number(std::string_view key) { return opt_number_impl(key, true).value_or(0.0); }

std::optional<double> ArgReader::opt_number(std::string_view key) { return opt_number_impl(key, false); }

std::optional<double> ArgReader::opt_number_impl(std::string_view key, bool required) {
  const nlohmann::json* v = find(key, required);
  if (!v) return std::nullopt;
  if (!v->is_number()) {
    fail(key, type_message("number", *v));
    return std::nullopt;
  }
  return v->get<double>();
}

nlohmann::json ArgReader::value(std::string_view key) {
  const nlohmann::json* v = find(key, true);
  return v ? *v : nlohmann::json();
}

}  // namespace zendaro
