#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "database/shared_connection.hpp"
#include "database/sqlite.hpp"
#include "errors/error.hpp"

namespace zendaro::db {

inline constexpr std::string_view kRootNotInitialized = "Root database not initialized";
inline constexpr std::string_view kAlreadyInitialized = "Database already initialized";
inline constexpr std::string_view kActiveNotInitialized = "Active profile database not initialized";

// The slot of the active profile's connection.
struct ProfileConnectionState {
  ConnectionHandle connection;
};

// The store's files and its two process-wide connections: the root database, set once by
// init, and the active profile's database, swapped by the profile reopen.
class DatabaseConnection {
 public:
  // READWRITE | CREATE | URI | NOMUTEX: our own mutex serialises each connection.
  static constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                                    SQLITE_OPEN_NOMUTEX;

  // Opens (creating) a database file with the busy timeout, foreign keys and WAL.
  static Result<SqliteConnection> open_sqlite(const std::filesystem::path& path);

  // Refreshes "<file>.bak" after a passing quick check; never fails the caller.
  static void snapshot_database_file(SqliteConnection& connection, const std::filesystem::path& path);

  // Opens the root database, migrates it, opens the active profile and repairs open entries.
  static Status init();

  // The active profile's connection; the caller locks it for its whole database work.
  static Result<ConnectionHandle> get();

  // The root connection once init has set it.
  static Result<ConnectionHandle> root();

  // The active slot, for the profile reopen: emptied first, filled once the new file is ready.
  static Status clear_active();
  static Status publish_active(ConnectionHandle connection);
};

namespace test_hooks {
// Forgets both process-wide connections so a test can run init again in the same process.
void reset_process_connections();
}  // namespace test_hooks

}  // namespace zendaro::db
