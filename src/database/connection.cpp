#include "database/connection.hpp"

#include "database/config.hpp"
#include "util/files.hpp"

namespace zendaro::db {

Result<SqliteConnection> DatabaseConnection::open_sqlite(const std::filesystem::path& path, ClockVfsHandle vfs) {
  if (const auto parent = path.parent_path(); !parent.empty()) {
    if (auto made = files::make_private_folders(parent); !made) return fail(made.error().as_error());
  }
  auto connection = SqliteConnection::open(path.string(), kOpenFlags, std::move(vfs));
  if (!connection) return fail(connection.error());
  if (const int rc = sqlite3_busy_timeout(connection->raw(), 5000); rc != SQLITE_OK) {
    return fail(connection->last_error());
  }
  if (auto fk = connection->exec("PRAGMA foreign_keys = ON"); !fk) return fail(fk.error());
  // The returned mode is not inspected, but the pragma must answer with a row: a file that
  // is not a database fails here, before anything else touches it.
  auto wal = connection->prepare("PRAGMA journal_mode = WAL");
  if (!wal) return fail(wal.error());
  auto row = wal->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(Error::database("PRAGMA journal_mode = WAL returned no row"));
  return connection;
}

Result<SqliteConnection> DatabaseConnection::open_read_only(const std::filesystem::path& path) {
  auto connection = SqliteConnection::open(path.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  if (!connection) return fail(connection.error());
  sqlite3_busy_timeout(connection->raw(), 5000);
  return connection;
}

}  // namespace zendaro::db
