/*
 * Holds the non-template half of the record readers: checks on JSON values, document parsing and
 * strict dumping, and access to a stored row's cells. Two failure styles meet here. The JSON value
 * readers throw RecordReadError, which unwinds through the callback read_struct invokes, while
 * RowReader and dump_strict return a failed Result. The row reads go through column(), which
 * shares a cursor between calls so that reading in cell order avoids searching.
 */
#include "models/record_fields.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "util/text.hpp"

namespace zendaro::record_fields {

using nlohmann::json;

namespace {

// Strings are dumped with replacement of bad UTF-8, because a strict dump would throw its own
// error while this message is being built. Numbers keep their JSON spelling, so 30.0 shows as
// "floating point `30.0`".
std::string found_text(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return fmt::format("integer `{}`", value.dump());
    case json::value_t::number_float: return fmt::format("floating point `{}`", value.dump());
    case json::value_t::string:
      return fmt::format("string {}", value.dump(-1, ' ', false, json::error_handler_t::replace));
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "value";
  }
}

}  // namespace

// Does not return, which is why callers carry on after it without a return or an else.
void invalid_type(const json& value, std::string_view expected) {
  throw RecordReadError(fmt::format("invalid type: {}, expected {}", found_text(value), expected));
}

std::string read_text(const json& value) {
  if (!value.is_string()) invalid_type(value, "a string");
  return value.get<std::string>();
}

bool read_bool(const json& value) {
  if (!value.is_boolean()) invalid_type(value, "a boolean");
  return value.get<bool>();
}

std::int32_t read_int(const json& value) {
  constexpr auto lo = std::numeric_limits<std::int32_t>::min();
  constexpr auto hi = std::numeric_limits<std::int32_t>::max();
  bool in_range = false;
  // Unsigned has to be tested first, since is_number_integer() is true for unsigned values as
  // well. Comparing as uint64 keeps a huge value from wrapping into range: 3000000000 is refused
  // as an invalid value, not as an invalid type.
  if (value.is_number_unsigned()) {
    in_range = value.get<std::uint64_t>() <= static_cast<std::uint64_t>(hi);
  } else if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    in_range = v >= lo && v <= hi;
  } else {
    invalid_type(value, "i32");
  }
  if (!in_range) throw RecordReadError(fmt::format("invalid value: integer `{}`, expected i32", value.dump()));
  return static_cast<std::int32_t>(value.get<std::int64_t>());
}

std::int64_t read_int64(const json& value) {
  if (value.is_number_unsigned()) {
    // Without this check 9223372036854775808 would convert to a negative number.
    if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      throw RecordReadError(fmt::format("invalid value: integer `{}`, expected i64", value.dump()));
  } else if (!value.is_number_integer()) {
    invalid_type(value, "i64");
  }
  return value.get<std::int64_t>();
}

// Integers are accepted too, so 5 reads as 5.0.
double read_real(const json& value) {
  if (!value.is_number()) invalid_type(value, "f64");
  return value.get<double>();
}

// Keys that match no slot are ignored in an object, whereas surplus elements in an array are an
// error.
void read_struct(const json& value, std::string_view struct_name, std::span<const FieldSlot> slots,
                 const std::function<void(std::size_t, const json&)>& read) {
  if (value.is_object()) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const auto it = value.find(slots[i].name);
      if (it == value.end()) continue;
      if (it->is_null() && !slots[i].required) continue;
      read(i, *it);
    }
    // Checked after the values are read, so a value of the wrong type is reported ahead of a
    // missing field.
    for (const auto& slot : slots)
      if (slot.required && !value.contains(slot.name))
        throw RecordReadError(fmt::format("missing field `{}`", slot.name));
    return;
  }
  const std::string expected = fmt::format("struct {}", struct_name);
  if (value.is_array()) {
    // Elements are read before the length is judged, and the smaller count keeps both indexes in
    // bounds. With two slots, ["a"] reads "a" and then fails with "invalid length 1". Optional
    // slots count towards the length, so null must hold their place.
    const std::size_t count = std::min(value.size(), slots.size());
    for (std::size_t i = 0; i < count; ++i) {
      const json& element = value[i];
      if (element.is_null() && !slots[i].required) continue;
      read(i, element);
    }
    if (value.size() < slots.size())
      throw RecordReadError(
          fmt::format("invalid length {}, expected {} with {} elements", value.size(), expected, slots.size()));
    if (value.size() > slots.size())
      throw RecordReadError(fmt::format("invalid length {}, expected fewer elements in array", value.size()));
    return;
  }
  invalid_type(value, expected);
}

std::optional<json> parse_document(std::string_view text) {
  // The parsed value collapses repeated keys, so they are caught while parsing.
  std::vector<std::set<std::string>> open_objects;
  bool repeated_key = false;
  auto watch = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start: open_objects.emplace_back(); break;
      case json::parse_event_t::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case json::parse_event_t::key:
        if (!open_objects.empty() && !open_objects.back().insert(parsed.get<std::string>()).second) repeated_key = true;
        break;
      default: break;
    }
    // Returning false would drop the value from the result; repeats are only flagged here and
    // refused once parsing ends.
    return true;
  };
  try {
    json value = json::parse(text, watch);
    if (repeated_key) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The parameter does not hide the namespace, as lookup before :: skips variables and functions.
bool is_blank(std::string_view text) { return text::is_blank(text); }

Result<std::string> dump_strict(const nlohmann::ordered_json& value) {
  try {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
  } catch (const std::exception& e) {
    return fail(Error::from_json(e));
  }
}

namespace {

Error type_error(const SqlCell& cell, std::size_t index, std::string_view name) {
  return Error::database(
      fmt::format("Invalid column type {} at index: {}, name: {}", storage_class_name(cell), index, name));
}

}  // namespace

// Tries the cell at next_ first, then searches from the start, so fields may be read in another
// order at the cost of a scan. The returned pointer refers into the row's values and is valid only
// as long as they are. Values must be at least as many as names, because the index is not checked
// against them.
Result<const SqlCell*> RowReader::column(std::string_view name, std::size_t& index) const {
  if (next_ < row_.names.size() && row_.names[next_] == name) {
    index = next_++;
    return &row_.values[index];
  }
  for (index = 0; index < row_.names.size(); ++index)
    if (row_.names[index] == name) {
      // Moves the cursor behind the match, so a run of reads in cell order is quick again after
      // one jump.
      next_ = index + 1;
      return &row_.values[index];
    }
  return fail(Error::database(fmt::format("Invalid column name: {}", name)));
}

// On success with optional false the inner optional is always filled, which read_cell relies on
// when it dereferences twice.
Result<std::optional<std::string>> RowReader::text(std::string_view name, bool optional) const {
  std::size_t index;
  auto cell = column(name, index);
  if (!cell) return fail(cell.error());
  if (std::holds_alternative<std::monostate>(**cell) && optional) return std::optional<std::string>{};
  const auto* value = std::get_if<std::string_view>(*cell);
  if (!value) return fail(type_error(**cell, index, name));
  if (!text::is_valid_utf8(*value))
    return fail(Error::database(fmt::format("Invalid UTF-8 text at index: {}, name: {}", index, name)));
  return std::optional<std::string>(std::string(*value));
}

Result<std::int64_t> RowReader::integer(std::string_view name) const {
  std::size_t index;
  auto cell = column(name, index);
  if (!cell) return fail(cell.error());
  const auto* value = std::get_if<std::int64_t>(*cell);
  if (!value) return fail(type_error(**cell, index, name));
  return *value;
}

Result<std::optional<std::int64_t>> RowReader::optional_integer(std::string_view name) const {
  std::size_t index;
  auto cell = column(name, index);
  if (!cell) return fail(cell.error());
  if (std::holds_alternative<std::monostate>(**cell)) return std::optional<std::int64_t>{};
  // The cursor already stands past this cell, so the second lookup normally scans, finds the cell
  // again and leaves the cursor where it was.
  auto value = integer(name);
  if (!value) return fail(value.error());
  return std::optional<std::int64_t>(*value);
}

Result<std::int32_t> RowReader::int32(std::string_view name) const {
  auto value = integer(name);
  if (!value) return fail(value.error());
  // Narrowing without this would change the value: 2147483648 does not fit and fails the read.
  if (*value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max())
    return fail(Error::database(fmt::format("Integer {} out of range for column {}", *value, name)));
  return static_cast<std::int32_t>(*value);
}

Result<std::optional<double>> RowReader::optional_real(std::string_view name) const {
  std::size_t index;
  auto cell = column(name, index);
  if (!cell) return fail(cell.error());
  if (std::holds_alternative<std::monostate>(**cell)) return std::optional<double>{};
  auto value = real(name);
  if (!value) return fail(value.error());
  return std::optional<double>(*value);
}

// Text is not parsed, so a cell holding '12.5' as text is a type error. Integers convert exactly
// up to 2^53 and may be rounded beyond that.
Result<double> RowReader::real(std::string_view name) const {
  std::size_t index;
  auto cell = column(name, index);
  if (!cell) return fail(cell.error());
  if (const auto* value = std::get_if<double>(*cell)) return *value;
  if (const auto* value = std::get_if<std::int64_t>(*cell)) return static_cast<double>(*value);
  return fail(type_error(**cell, index, name));
}

}  // namespace zendaro::record_fields
