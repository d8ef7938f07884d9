#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "database/sqlite.hpp"
#include "errors/error.hpp"
#include "models/record_fields.hpp"

namespace zendaro {

// A statement with its values bound to ?1, ?2, ... in order: the one way these repositories put
// a value into SQL.
template <class... Values>
Result<db::Statement> bind_in_order(Result<db::Statement> statement, const Values&... values) {
  if (!statement) return fail(statement.error());
  int index = 0;
  Status bound;
  ((bound = bound ? statement->bind(++index, values) : bound), ...);
  if (!bound) return fail(bound.error());
  return std::move(*statement);
}

template <class... Values>
Result<db::Statement> prepare_bound(db::SqliteConnection& connection, std::string_view sql, const Values&... values) {
  return bind_in_order(connection.prepare(sql), values...);
}

// The same on the statement the connection keeps for this fixed text: for the few statements a
// batch runs once per row.
template <class... Values>
Result<db::Statement> cached_bound(db::SqliteConnection& connection, std::string_view sql, const Values&... values) {
  return bind_in_order(connection.cached(sql), values...);
}

// Binds a record's values (record_fields::sql_values) to ?first, ?first+1, ...
inline Status bind_values(db::Statement& statement, const std::vector<SqlValue>& values, int first = 1) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int index = first + static_cast<int>(i);
    if (auto bound = std::visit([&](const auto& value) { return statement.bind(index, value); }, values[i]); !bound)
      return bound;
  }
  return {};
}

// Runs a statement that returns no rows; the number of rows it changed.
template <class... Values>
Result<std::int64_t> run_bound(db::SqliteConnection& connection, std::string_view sql, const Values&... values) {
  auto statement = prepare_bound(connection, sql, values...);
  if (!statement) return fail(statement.error());
  if (auto ran = statement->run(); !ran) return fail(ran.error());
  return connection.changes();
}

// The same with the fields of `record` that have `use`, bound in field order from ?1.
template <FieldRecord R>
Result<std::int64_t> run_record(db::SqliteConnection& connection, std::string_view sql, const R& record, unsigned use) {
  auto values = record_fields::sql_values(record, use);
  if (!values) return fail(values.error());
  auto statement = connection.prepare(sql);
  if (!statement) return fail(statement.error());
  if (auto bound = bind_values(*statement, *values); !bound) return fail(bound.error());
  if (auto ran = statement->run(); !ran) return fail(ran.error());
  return connection.changes();
}

// A run whose changed-row count the caller does not need.
inline Status done(const Result<std::int64_t>& ran) {
  if (!ran) return fail(ran.error());
  return {};
}

// The current row read by position in field order (a SELECT of record_fields::select_list<R>),
// each cell named by its field for the error texts.
template <FieldRecord R>
Result<R> read_fields(const db::Statement& row) {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    for (const auto& field : record_fields::flat_fields<R>()) out.push_back(field.name);
    return out;
  }();
  // One set of cells per thread and record, refilled for each row: a list of thousands of rows
  // otherwise made and freed two vectors a row.
  thread_local RowCells cells{names, {}};
  cells.values.clear();
  for (std::size_t i = 0; i < names.size(); ++i) cells.values.push_back(row.cell(static_cast<int>(i)));
  return record_fields::read_row<R>(cells);
}

// Every row the statement yields, each read by `map` (a Result<T> of the current row).
template <class T, class Map>
Result<std::vector<T>> collect_rows(db::Statement& statement, Map&& map) {
  std::vector<T> out;
  while (true) {
    auto more = statement.step();
    if (!more) return fail(more.error());
    if (!*more) return out;
    auto row = map(statement);
    if (!row) return fail(row.error());
    out.push_back(std::move(*row));
  }
}

template <FieldRecord R>
Result<std::vector<R>> collect_rows(db::Statement& statement) {
  return collect_rows<R>(statement, read_fields<R>);
}

// The first row, or none when the statement yields no row.
template <class T, class Map>
Result<std::optional<T>> find_one(db::Statement& statement, Map&& map) {
  auto found = statement.step();
  if (!found) return fail(found.error());
  if (!*found) return std::optional<T>{};
  auto row = map(statement);
  if (!row) return fail(row.error());
  return std::optional<T>(std::move(*row));
}

template <FieldRecord R>
Result<std::optional<R>> find_one(db::Statement& statement) {
  return find_one<R>(statement, read_fields<R>);
}

namespace record_fields {

// "INSERT INTO {table} (a, b, ...) VALUES (?1, ?2, ...)" over the fields that have `use`, in the
// order of sql_values(use).
inline std::string insert_sql(std::string_view table, std::span<const std::string_view> columns) {
  std::string names, params;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i) names += ", ", params += ", ";
    names += columns[i];
    params += fmt::format("?{}", i + 1);
  }
  return fmt::format("INSERT INTO {} ({}) VALUES ({})", table, names, params);
}
template <FieldRecord R>
std::string insert_sql(std::string_view table, unsigned use) {
  return insert_sql(table, column_names<R>(use));
}

}  // namespace record_fields

}  // namespace zendaro
