#pragma once

#include <filesystem>

#include "database/clock_vfs.hpp"
#include "database/sqlite.hpp"
#include "errors/error.hpp"

namespace zendaro::db {

// How the store opens its files. The connections themselves live in the app's ProfileStore.
class DatabaseConnection {
 public:
  // READWRITE | CREATE | URI | NOMUTEX: our own mutex serialises each connection.
  static constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                                    SQLITE_OPEN_NOMUTEX;

  // Opens (creating) a database file with the busy timeout, foreign keys and WAL; on the store's
  // clock VFS when one is given.
  static Result<SqliteConnection> open_sqlite(const std::filesystem::path& path, ClockVfsHandle vfs = nullptr);

  // Refreshes "<file>.bak" after a passing quick check; never fails the caller.
  static void snapshot_database_file(SqliteConnection& connection, const std::filesystem::path& path);

  // A read-only connection to a file another connection may still write, with the busy timeout.
  static Result<SqliteConnection> open_read_only(const std::filesystem::path& path);
};

}  // namespace zendaro::db
