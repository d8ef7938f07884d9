#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace zendaro::json_fields {

// Whether a null value reads as if its key were absent.
enum class Null { Absent, Value };

// The value under key; nullptr when object is no object, has no such key, or holds null there
// and null reads as absent.
const nlohmann::json* find(const nlohmann::json& object, std::string_view key, Null null = Null::Absent);

// What a typed read found wrong with a value that is there.
struct FieldError {
  enum class Reason { WrongType, OutOfRange };
  Reason reason;
  // In the JSON library's own words, which the page has always been shown:
  // "type must be string, but is number", "integer N is out of range for a 64-bit signed integer".
  std::string text;
};

// Strict reads of one value: the value, or why it is not one of that type.
std::expected<std::string, FieldError> as_text(const nlohmann::json& value);
std::expected<bool, FieldError> as_bool(const nlohmann::json& value);
// A fraction or an unsigned past the signed range is refused instead of silently truncated.
std::expected<std::int64_t, FieldError> as_int64(const nlohmann::json& value);
std::expected<std::uint64_t, FieldError> as_uint64(const nlohmann::json& value);
// An integer from 0 to 4294967295; a fraction or a negative number is refused.
std::expected<std::uint32_t, FieldError> as_uint32(const nlohmann::json& value);
// Any JSON number, integers included.
std::expected<double, FieldError> as_number(const nlohmann::json& value);

// Lenient reads of a message's optional fields: the value when it is there with that type, else
// nothing (absent, null, another type, or no object at all).
std::optional<std::string> text_field(const nlohmann::json& object, std::string_view key);
// Any JSON integer as the library reads it (an unsigned past the signed range wraps).
std::optional<std::int64_t> integer_field(const nlohmann::json& object, std::string_view key);
std::optional<double> number_field(const nlohmann::json& object, std::string_view key);

}  // namespace zendaro::json_fields
