#pragma once

#include <string_view>
#include <utility>

#include "database/sqlite.hpp"
#include "errors/error.hpp"

namespace zendaro {

// A statement with its values bound to ?1, ?2, ... in order: the one way these repositories put
// a value into SQL.
template <class... Values>
Result<db::Statement> prepare_bound(db::SqliteConnection& connection, std::string_view sql, const Values&... values) {
  auto statement = connection.prepare(sql);
  if (!statement) return fail(statement.error());
  int index = 0;
  Status bound;
  ((bound = bound ? statement->bind(++index, values) : bound), ...);
  if (!bound) return fail(bound.error());
  return std::move(*statement);
}

// Runs a statement that returns no rows; the number of rows it changed.
template <class... Values>
Result<std::int64_t> run_bound(db::SqliteConnection& connection, std::string_view sql, const Values&... values) {
  auto statement = prepare_bound(connection, sql, values...);
  if (!statement) return fail(statement.error());
  if (auto ran = statement->run(); !ran) return fail(ran.error());
  return connection.changes();
}

}  // namespace zendaro
