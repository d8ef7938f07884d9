/*
 * Turns a command's JSON arguments into typed values for its parser. A typed read such as int64
 * looks its key up through find, hands the value to a json_fields conversion and passes the
 * outcome through take, which unwraps it or records the error. The failed_ flag links the reads:
 * once it is set, find yields nullptr and later reads fall back to their defaults. A parser may
 * therefore read on without checking, but its values mean nothing until failed() is known to be
 * false.
 */
#include "registry/args.hpp"

#include <fmt/format.h>

namespace zendaro {

namespace {
// Has static storage because args_ is a reference and needs an object that outlives the reader.
const nlohmann::json& empty_object() {
  static const nlohmann::json empty = nlohmann::json::object();
  return empty;
}
}  // namespace

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view message) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, message);
}

std::string missing_key_text(std::string_view command, std::string_view key) {
  return fmt::format("command {} missing required key {}", command, key);
}

// Arguments that are not an object, such as null or an array, read as having no keys, so required
// reads fail and optional ones come back empty. The caller's JSON is referenced, not copied, and
// must outlive the reader.
ArgReader::ArgReader(std::string_view command, const nlohmann::json& args)
    : command_(command), args_(args.is_object() ? args : empty_object()) {}

void ArgReader::fail(std::string_view key, std::string_view message) {
  if (failed_) return;
  failed_ = true;
  error_ = invalid_args_text(key, command_, message);
}

template <class T>
std::optional<T> ArgReader::take(std::string_view key, std::expected<T, json_fields::FieldError> read) {
  if (!read) {
    fail(key, read.error().text);
    return std::nullopt;
  }
  return std::move(*read);
}

const nlohmann::json* ArgReader::find(std::string_view key, bool required) {
  if (failed_) return nullptr;
  // A required key may hold null: the type check then names it.
  const auto null = required ? json_fields::Null::Value : json_fields::Null::Absent;
  const nlohmann::json* v = json_fields::find(args_, key, null);
  // fail wraps this text in its own, so the command and the key each appear twice in the result.
  if (!v && required) fail(key, missing_key_text(command_, key));
  return v;
}

std::string ArgReader::text(std::string_view key) { return opt_text_impl(key, true).value_or(""); }

std::optional<std::string> ArgReader::opt_text(std::string_view key) { return opt_text_impl(key, false); }

std::optional<std::string> ArgReader::opt_text_impl(std::string_view key, bool required) {
  const nlohmann::json* v = find(key, required);
  if (!v) return std::nullopt;
  return take(key, json_fields::as_text(*v));
}

bool ArgReader::boolean(std::string_view key) { return opt_bool_impl(key, true).value_or(false); }

std::optional<bool> ArgReader::opt_bool(std::string_view key) { return opt_bool_impl(key, false); }

std::optional<bool> ArgReader::opt_bool_impl(std::string_view key, bool required) {
  const nlohmann::json* v = find(key, required);
  if (!v) return std::nullopt;
  return take(key, json_fields::as_bool(*v));
}

std::int64_t ArgReader::int64(std::string_view key) { return opt_int64_impl(key, true).value_or(0); }

std::optional<std::int64_t> ArgReader::opt_int64(std::string_view key) { return opt_int64_impl(key, false); }

std::optional<std::int64_t> ArgReader::opt_int64_impl(std::string_view key, bool required) {
  const nlohmann::json* v = find(key, required);
  if (!v) return std::nullopt;
  return take(key, json_fields::as_int64(*v));
}

std::uint64_t ArgReader::uint64(std::string_view key) {
  const nlohmann::json* v = find(key, true);
  if (!v) return 0;
  return take(key, json_fields::as_uint64(*v)).value_or(0);
}

std::optional<std::uint32_t> ArgReader::opt_uint32(std::string_view key) {
  const nlohmann::json* v = find(key, false);
  if (!v) return std::nullopt;
  return take(key, json_fields::as_uint32(*v));
}

std::vector<std::string> ArgReader::text_list(std::string_view key) {
  const nlohmann::json* v = find(key, true);
  if (!v) return {};
  if (!v->is_array()) {
    fail(key, fmt::format("type must be array, but is {}", v->type_name()));
    return {};
  }
  std::vector<std::string> out;
  out.reserve(v->size());
  for (const auto& item : *v) {
    // The error carries the list's key, not the item's position: ["a", 5] drops the "a" already
    // read and returns an empty list.
    auto read = take(key, json_fields::as_text(item));
    if (!read) return {};
    out.push_back(std::move(*read));
  }
  return out;
}

double ArgReader::number(std::string_view key) { return opt_number_impl(key, true).value_or(0.0); }

std::optional<double> ArgReader::opt_number(std::string_view key) { return opt_number_impl(key, false); }

std::optional<double> ArgReader::opt_number_impl(std::string_view key, bool required) {
  const nlohmann::json* v = find(key, required);
  if (!v) return std::nullopt;
  return take(key, json_fields::as_number(*v));
}

// A null result is either a real null under the key or a failed read; failed() tells them apart.
nlohmann::json ArgReader::value(std::string_view key) {
  const nlohmann::json* v = find(key, true);
  return v ? *v : nlohmann::json();
}

}  // namespace zendaro
