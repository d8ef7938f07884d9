#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace zendaro {

// One SQL value as a row reader sees it, by storage class. Text is borrowed from the statement
// and valid only while its row is current.
struct BlobCell {
  std::size_t bytes = 0;
};
using SqlCell = std::variant<std::monostate, std::int64_t, double, std::string_view, BlobCell>;

// "NULL", "INTEGER", "REAL", "TEXT" or "BLOB".
std::string_view storage_class_name(const SqlCell& cell);

}  // namespace zendaro
