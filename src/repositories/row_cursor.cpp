/*
 * Runs one query through the SQLite C API: prepare, bind, then step and read cells until step
 * answers false. The cursor owns its statement and finalizes it, but only borrows the connection,
 * which must outlive it.
 */
#include "repositories/row_cursor.hpp"

#include <utility>

namespace zendaro {

Result<RowCursor> RowCursor::prepare(db::SqliteConnection& connection, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(connection.raw(), sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return fail(Error::from_sqlite(rc, sqlite3_errmsg(connection.raw())));
  }
  return RowCursor(connection.raw(), stmt);
}

// The source is left with a null statement, which sqlite3_finalize ignores, so the statement is
// finalized once.
RowCursor::RowCursor(RowCursor&& other) noexcept : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

RowCursor::~RowCursor() { sqlite3_finalize(stmt_); }

Error RowCursor::last_error(int rc) const { return Error::from_sqlite(rc, sqlite3_errmsg(db_)); }

// SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away before the first
// step.
Status RowCursor::bind(int index, std::string_view text) {
  const int rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) return fail(last_error(rc));
  return {};
}

// Stop at false: a further step would make SQLite run the query again.
Result<bool> RowCursor::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return fail(last_error(rc));
}

int RowCursor::column_count() const { return sqlite3_column_count(stmt_); }

std::string_view RowCursor::column_name(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return name ? std::string_view(name) : std::string_view();
}

SqlCell RowCursor::cell(int column) const {
  switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER: return std::int64_t{sqlite3_column_int64(stmt_, column)};
    case SQLITE_FLOAT: return sqlite3_column_double(stmt_, column);
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
      // The length is asked for after the text, so it measures the UTF-8 form, and zero bytes
      // inside the text are kept.
      return std::string_view(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
    }
    // Only the size of a blob is handed out, not its bytes.
    case SQLITE_BLOB: return BlobCell{static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
    default: return std::monostate{};
  }
}

}  // namespace zendaro
