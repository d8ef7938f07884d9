/*
 * Small query helpers over one connection: some bind text values and run or read a statement, the
 * others answer which tables, columns and rows exist. SQL cannot bind identifiers, so schema and
 * table names are quoted into the text, while values go through ?1, ?2 and so on. Failures pass to
 * the caller unchanged.
 */
#include "database/profile_probes.hpp"

#include "database/schema_probe.hpp"

namespace zendaro::db {

namespace {

Result<Statement> prepare_with_texts(SqliteConnection& db, std::string_view sql,
                                     std::initializer_list<std::string_view> texts) {
  auto stmt = db.prepare(sql);
  if (!stmt) return fail(stmt.error());
  // SQLite numbers parameters from 1, so {a, b} binds a to ?1 and b to ?2.
  int index = 1;
  for (std::string_view text : texts) {
    if (auto bound = stmt->bind(index++, text); !bound) return fail(bound.error());
  }
  return stmt;
}

}  // namespace

Result<std::int64_t> run_with_texts(SqliteConnection& db, std::string_view sql,
                                    std::initializer_list<std::string_view> texts) {
  auto stmt = prepare_with_texts(db, sql, texts);
  if (!stmt) return fail(stmt.error());
  if (auto ran = stmt->run(); !ran) return fail(ran.error());
  // Read straight after the run, because the next write on this connection replaces the count.
  return db.changes();
}

Result<std::int64_t> count_with_texts(SqliteConnection& db, std::string_view sql,
                                      std::initializer_list<std::string_view> texts) {
  auto stmt = prepare_with_texts(db, sql, texts);
  if (!stmt) return fail(stmt.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  return *row ? stmt->int64(0) : 0;
}

Result<bool> schema_table_exists(SqliteConnection& db, std::string_view schema, std::string_view table) {
  auto count = count_with_texts(
      db, "SELECT EXISTS(SELECT 1 FROM " + quote_identifier(schema) + ".sqlite_master WHERE type = 'table' AND name = ?1)",
      {table});
  if (!count) return fail(count.error());
  return *count != 0;
}

Result<std::vector<std::string>> schema_table_columns(SqliteConnection& db, std::string_view schema,
                                                      std::string_view table) {
  auto stmt = db.prepare("PRAGMA " + quote_identifier(schema) + ".table_info(" + quote_identifier(table) + ")");
  if (!stmt) return fail(stmt.error());
  std::vector<std::string> columns;
  // Ends on the step that yields no row. Column 1 of table_info is the name, column 0 being its
  // position.
  while (true) {
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (!*row) return columns;
    columns.push_back(stmt->text(1).value_or(""));
  }
}

Result<bool> profile_row_exists(SqliteConnection& db, std::string_view id) {
  // Preparing a query against a missing table is an error in SQLite, so presence is asked first
  // and absence becomes a plain false.
  auto present = table_exists(db, "user_profile");
  if (!present) return fail(present.error());
  if (!*present) return false;
  auto count = count_with_texts(db, "SELECT EXISTS(SELECT 1 FROM user_profile WHERE id = ?1)", {id});
  if (!count) return fail(count.error());
  return *count != 0;
}

Result<bool> table_has_rows(SqliteConnection& db, std::string_view table) {
  auto present = table_exists(db, table);
  if (!present) return fail(present.error());
  if (!*present) return false;
  auto any = db.query_int("SELECT EXISTS(SELECT 1 FROM " + quote_identifier(table) + ")");
  if (!any) return fail(any.error());
  return any->value_or(0) != 0;
}

}  // namespace zendaro::db
