#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "errors/error.hpp"
#include "models/sql_cell.hpp"

// Column reads by storage class for the row mappers that are strict on some columns and
// lenient on others. Strict reads fail with the storage layer's wording
// ("Invalid column type INTEGER at index: 2, name: name"); lenient ones read a value of another
// storage class as absent.
namespace zendaro::cells {

struct Column {
  SqlCell cell;
  int index;
  std::string_view name;
};

// TEXT only.
Result<std::string> text(const Column& column);
// NULL or TEXT.
Result<std::optional<std::string>> optional_text(const Column& column);
// NULL or a number (an INTEGER reads as its value).
Result<std::optional<double>> optional_real(const Column& column);
// INTEGER only.
Result<std::int64_t> integer(const Column& column);

// TEXT, else absent.
std::optional<std::string> text_or_none(const SqlCell& cell);
// REAL or INTEGER, else absent.
std::optional<double> real_or_none(const SqlCell& cell);
// INTEGER, else the fallback.
std::int64_t integer_or(const SqlCell& cell, std::int64_t fallback);

}  // namespace zendaro::cells
