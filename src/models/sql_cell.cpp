/*
 * Names a cell's storage class; kNames must keep the variant's alternative order.
 */
#include "models/sql_cell.hpp"

namespace zendaro {

std::string_view storage_class_name(const SqlCell& cell) {
  static constexpr std::string_view kNames[] = {"NULL", "INTEGER", "REAL", "TEXT", "BLOB"};
  return kNames[cell.index()];
}

}  // namespace zendaro
