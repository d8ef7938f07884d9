/*
 * Turns one SQL cell into a C++ value in two styles. The strict readers take a Column, whose index
 * and name go into the error they return, while the lenient ones take the bare cell and cannot
 * fail. Both go by the storage class the cell holds, so the only conversion is from integer to
 * double, and both refuse text that is not UTF-8.
 */
#include "models/cell_reads.hpp"

#include <fmt/format.h>

#include <variant>

#include "util/text.hpp"

namespace zendaro::cells {

namespace {

Error type_error(const Column& column) {
  return Error::database(fmt::format("Invalid column type {} at index: {}, name: {}", storage_class_name(column.cell),
                                     column.index, column.name));
}

// A text that is not UTF-8 could not go out as JSON; the strict read says so where it is.
Result<std::string> valid_text(const Column& column, std::string_view value) {
  if (!text::is_valid_utf8(value))
    return fail(Error::database(fmt::format("Invalid UTF-8 text at index: {}, name: {}", column.index, column.name)));
  // The cell holds only a string_view, so this copy keeps the result usable once the viewed bytes
  // are gone.
  return std::string(value);
}

}  // namespace

Result<std::string> text(const Column& column) {
  const auto* value = std::get_if<std::string_view>(&column.cell);
  if (!value) return fail(type_error(column));
  return valid_text(column, *value);
}

Result<std::optional<std::string>> optional_text(const Column& column) {
  // NULL is settled before text() is called, because text() would report it as a type error.
  if (std::holds_alternative<std::monostate>(column.cell)) return std::optional<std::string>{};
  auto read = text(column);
  if (!read) return fail(read.error());
  return std::optional<std::string>(std::move(*read));
}

Result<std::optional<double>> optional_real(const Column& column) {
  if (std::holds_alternative<std::monostate>(column.cell)) return std::optional<double>{};
  if (const auto* value = std::get_if<double>(&column.cell)) return std::optional<double>(*value);
  if (const auto* value = std::get_if<std::int64_t>(&column.cell))
    return std::optional<double>(static_cast<double>(*value));
  return fail(type_error(column));
}

Result<std::int64_t> integer(const Column& column) {
  const auto* value = std::get_if<std::int64_t>(&column.cell);
  if (!value) return fail(type_error(column));
  return *value;
}

std::optional<std::string> text_or_none(const SqlCell& cell) {
  const auto* value = std::get_if<std::string_view>(&cell);
  // Broken UTF-8 reads as absent here, where text() would return an error.
  if (!value || !text::is_valid_utf8(*value)) return std::nullopt;
  return std::string(*value);
}

std::optional<double> real_or_none(const SqlCell& cell) {
  if (const auto* value = std::get_if<double>(&cell)) return *value;
  if (const auto* value = std::get_if<std::int64_t>(&cell)) return static_cast<double>(*value);
  return std::nullopt;
}

std::int64_t integer_or(const SqlCell& cell, std::int64_t fallback) {
  // A REAL cell such as 2.0 gives the fallback too, since it is not an INTEGER.
  const auto* value = std::get_if<std::int64_t>(&cell);
  return value ? *value : fallback;
}

}  // namespace zendaro::cells
