/*
 * Turns loosely typed JSON values into the text, integers, flags and doubles that local columns
 * hold. Each reader looks up its key, branches on the JSON type and sends numeric strings through
 * strict private parsers. A value that does not fit comes back as an empty optional or as the
 * caller's fallback; only required_string turns absence into an error. No state is kept between
 * calls.
 */
#include "services/cloud_values.hpp"

#include <fmt/format.h>

#include <charconv>
#include <limits>

#include "util/json_fields.hpp"
#include "util/text.hpp"

namespace zendaro::cloud_values {

using nlohmann::json;

namespace {

const json* value_of(const json& row, std::string_view key) { return json_fields::find(row, key); }

// A JSON integer inside the signed 64-bit range; a float (5.0 included) is no integer.
std::optional<std::int64_t> signed_integer(const json& value) {
  // This test has to come first, because the library's is_number_integer is also true for unsigned
  // values. Without the range check, 9223372036854775808 would wrap to a negative number.
  if (value.is_number_unsigned()) {
    const auto unsigned_value = value.get<std::uint64_t>();
    if (unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(unsigned_value);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

// Decimal digits with one optional leading sign and nothing else.
std::optional<std::int64_t> decimal_integer(std::string_view text) {
  // std::from_chars accepts a leading "-" but no "+", so the sign is taken off and only a minus is
  // put back: "+7" is parsed as "7" and "-7" as "-7". A second sign, as in "+-7", fails the digit
  // test.
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  // Parsed with its sign so the lowest value (-9223372036854775808) stays in range.
  const std::string signed_text = negative ? "-" + std::string(digits) : std::string(digits);
  std::int64_t out = 0;
  const auto [end, ec] = std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), out);
  // Out-of-range text ends here: 9223372036854775808, one above the maximum, sets an error code
  // and reads as absent.
  if (ec != std::errc{} || end != signed_text.data() + signed_text.size()) return std::nullopt;
  return out;
}

// [sign] digits [. digits] [e [sign] digits], at least one digit before the exponent.
bool is_decimal_float(std::string_view text) {
  std::size_t i = 0;
  // Advances the shared position past a run of digits and returns how many it passed, so zero
  // means that none stood there.
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
  // "e3" do not.
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  // Anything left over rejects the text: for "8h" the position stops at 1 of 2.
  return i == text.size();
}

}  // namespace

std::optional<std::string> string_field(const json& row, std::string_view key) {
  const json* value = value_of(row, key);
  if (!value) return std::nullopt;
  if (value->is_string()) {
    const std::string_view trimmed = text::trim_white_space(value->get_ref<const std::string&>());
    if (trimmed.empty()) return std::nullopt;
    // Copied because the trimmed text is only a view into the row's own string.
    return std::string(trimmed);
  }
  if (value->is_boolean()) return value->get<bool>() ? "true" : "false";
  if (value->is_number()) return value->dump();
  return std::nullopt;
}

// A blank string is refused just like a missing key, while the number 42 passes as "42".
Result<std::string> required_string(const json& row, std::string_view key) {
  auto text = string_field(row, key);
  if (!text) return refuse(fmt::format(fmt::runtime(kMissingField), key));
  return std::move(*text);
}

std::int64_t bool_int_field(const json& row, std::string_view key, std::int64_t fallback) {
  const json* value = value_of(row, key);
  if (!value) return fallback;
  if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
  if (value->is_number()) {
    // Floats give no integer here, so 1.0 yields the fallback and not 1, while -3 yields 1.
    auto integer = signed_integer(*value);
    if (!integer) return fallback;
    return *integer != 0 ? 1 : 0;
  }
  if (value->is_string()) {
    const std::string lowered = text::ascii_lower(value->get_ref<const std::string&>());
    if (lowered == "1" || lowered == "true") return 1;
    if (lowered == "0" || lowered == "false") return 0;
  }
  return fallback;
}

std::optional<std::int64_t> optional_i64_field(const json& row, std::string_view key) {
  const json* value = value_of(row, key);
  if (!value) return std::nullopt;
  if (value->is_number()) return signed_integer(*value);
  if (value->is_string()) return decimal_integer(value->get_ref<const std::string&>());
  if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
  return std::nullopt;
}

// An unreadable value and a real 0 look the same here; a caller that must tell them apart needs
// optional_i64_field.
std::int64_t i64_field(const json& row, std::string_view key) { return optional_i64_field(row, key).value_or(0); }

std::optional<double> optional_f64_field(const json& row, std::string_view key) {
  const json* value = value_of(row, key);
  if (!value) return std::nullopt;
  // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
  if (value->is_number()) return value->get<double>();
  if (!value->is_string()) return std::nullopt;
  const std::string& text = value->get_ref<const std::string&>();
  // The form is checked first because std::from_chars alone would also accept "inf" and "nan".
  if (!is_decimal_float(text)) return std::nullopt;
  // from_chars reads the decimal form whatever the process locale; it takes no leading "+".
  std::string_view digits = text;
  // front() is valid here, since the check above guarantees at least one digit.
  if (digits.front() == '+') digits.remove_prefix(1);
  double parsed = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
  // Past the double's range (1e400) there is no value to keep.
  if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return parsed;
}

// The fallback is copied as given and not checked, so the caller must pass text that is itself
// valid JSON.
std::string json_text_field(const json& row, std::string_view key, std::string_view fallback) {
  const json* value = value_of(row, key);
  if (!value) return std::string(fallback);
  return value->dump();
}

}  // namespace zendaro::cloud_values
