#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "errors/error.hpp"

// How a value of a hosted row is read into a local column: the rules of the cloud apply, pure
// functions of the row object and a key. A key that is absent or holds null reads as absent.
namespace zendaro::cloud_values {

inline constexpr std::string_view kMissingField = "cloud sync row missing required field `{}`";

// A string trimmed (absent when nothing is left), true / false as their words, a number as its
// JSON text; arrays and objects are absent.
std::optional<std::string> string_field(const nlohmann::json& row, std::string_view key);
// The text rule; absent refuses the row with kMissingField.
Result<std::string> required_string(const nlohmann::json& row, std::string_view key);
// 1 or 0 from a boolean, an integer (non-zero is 1) or the strings "1", "0", "true", "false"
// (ASCII case ignored, not trimmed); anything else, a fraction and an integer past 64 bits
// included, is the default.
std::int64_t bool_int_field(const nlohmann::json& row, std::string_view key, std::int64_t fallback);
// A signed 64-bit integer number, a string of decimal digits with an optional sign (nothing
// else, in range), or a boolean as 1 / 0; a fraction and everything else is absent.
std::optional<std::int64_t> optional_i64_field(const nlohmann::json& row, std::string_view key);
std::int64_t i64_field(const nlohmann::json& row, std::string_view key);
// A number, or a string that is a decimal floating-point number with no white space (none past
// the double range).
std::optional<double> optional_f64_field(const nlohmann::json& row, std::string_view key);
// The compact JSON text of any value, strings included ("x" is stored as "\"x\""), so what is
// stored always parses back to the value pulled; absent or null is the default ("[]", "{}").
std::string json_text_field(const nlohmann::json& row, std::string_view key, std::string_view fallback);

}  // namespace zendaro::cloud_values
