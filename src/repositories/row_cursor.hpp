#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "database/sqlite.hpp"
#include "errors/error.hpp"
#include "models/sql_cell.hpp"

namespace zendaro {

// A read-only cursor over one query for the readers that must tell the storage classes apart
// (the profile row reader refuses TEXT in an INTEGER column; exports print REAL 2.0 and INTEGER 2
// differently) and that stream large results without copying each text.
class RowCursor {
 public:
  static Result<RowCursor> prepare(db::SqliteConnection& connection, std::string_view sql);

  RowCursor(RowCursor&& other) noexcept;
  RowCursor& operator=(RowCursor&&) = delete;
  RowCursor(const RowCursor&) = delete;
  RowCursor& operator=(const RowCursor&) = delete;
  ~RowCursor();

  Status bind(int index, std::string_view text);
  // true while a row is current.
  Result<bool> step();

  int column_count() const;
  std::string_view column_name(int column) const;
  // Valid until the next step.
  SqlCell cell(int column) const;

 private:
  RowCursor(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Error last_error(int rc) const;

  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

}  // namespace zendaro
