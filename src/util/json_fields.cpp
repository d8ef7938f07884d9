/*
 * Reads typed values out of parsed JSON in two manners. The strict readers take a value already
 * found and answer with it or with a FieldError that tells a wrong type from a number out of
 * range. The lenient ones look the key up through find() and turn a missing key, a null or another
 * type into an empty optional.
 */
#include "util/json_fields.hpp"

#include <fmt/format.h>

#include <limits>

namespace zendaro::json_fields {

using nlohmann::json;

namespace {
// The library's type name is "number" for integers and fractions alike, so reading 1.5 as an
// integer says "type must be integer, but is number".
std::unexpected<FieldError> wrong_type(std::string_view expected, const json& value) {
  return std::unexpected(
      FieldError{FieldError::Reason::WrongType, fmt::format("type must be {}, but is {}", expected, value.type_name())});
}
}  // namespace

const json* find(const json& object, std::string_view key, Null null) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  if (it == object.end() || (null == Null::Absent && it->is_null())) return nullptr;
  // Points into the caller's object, so it is good only while that object lives and the entry
  // stays in place.
  return &*it;
}

std::expected<std::string, FieldError> as_text(const json& value) {
  if (!value.is_string()) return wrong_type("string", value);
  return value.get<std::string>();
}

std::expected<bool, FieldError> as_bool(const json& value) {
  if (!value.is_boolean()) return wrong_type("boolean", value);
  return value.get<bool>();
}

std::expected<std::int64_t, FieldError> as_int64(const json& value) {
  // Unsigned values also count as integers for the library, so without this test
  // 9223372036854775808 would wrap to a negative number in the read below.
  if (value.is_number_unsigned() &&
      value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::unexpected(FieldError{FieldError::Reason::OutOfRange,
                                      fmt::format("integer {} is out of range for a 64-bit signed integer", value.dump())});
  }
  if (!value.is_number_integer()) return wrong_type("integer", value);
  return value.get<std::int64_t>();
}

std::expected<std::uint64_t, FieldError> as_uint64(const json& value) {
  // Signed storage alone is no reason to refuse: a signed 5 passes and -1 does not.
  if (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() < 0) {
    return std::unexpected(FieldError{FieldError::Reason::OutOfRange,
                                      fmt::format("integer {} is out of range for a 64-bit unsigned integer", value.dump())});
  }
  if (!value.is_number_integer()) return wrong_type("integer", value);
  return value.get<std::uint64_t>();
}

std::expected<std::uint32_t, FieldError> as_uint32(const json& value) {
  if (!value.is_number_integer()) return wrong_type("integer", value);
  // Each storage form is compared in its own type, so -1 is seen as negative and not as a huge
  // unsigned number. 4294967295 passes, 4294967296 does not.
  const bool in_range = value.is_number_unsigned()
                            ? value.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()
                            : value.get<std::int64_t>() >= 0 &&
                                  value.get<std::int64_t>() <= std::numeric_limits<std::uint32_t>::max();
  if (!in_range) {
    return std::unexpected(FieldError{FieldError::Reason::OutOfRange,
                                      fmt::format("integer {} is out of range for a 32-bit unsigned integer", value.dump())});
  }
  return static_cast<std::uint32_t>(value.get<std::uint64_t>());
}

std::expected<double, FieldError> as_number(const json& value) {
  if (!value.is_number()) return wrong_type("number", value);
  // Integers beyond 2^53 may be rounded to the nearest double.
  return value.get<double>();
}

std::optional<std::string> text_field(const json& object, std::string_view key) {
  const json* value = find(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<std::int64_t> integer_field(const json& object, std::string_view key) {
  const json* value = find(object, key);
  if (!value || !value->is_number_integer()) return std::nullopt;
  return value->get<std::int64_t>();
}

std::optional<double> number_field(const json& object, std::string_view key) {
  const json* value = find(object, key);
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

}  // namespace zendaro::json_fields
