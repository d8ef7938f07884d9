#pragma once

#include <filesystem>
#include <string_view>

#include "database/shared_connection.hpp"
#include "database/sqlite.hpp"
#include "errors/error.hpp"

namespace zendaro::db {

inline constexpr std::string_view kPreCanonicalBackupName = "zendaro.db.pre-canonical.bak";

// Copies the database behind `source` to `target` with SQLite's online backup API: the copy
// is one consistent snapshot even while other connections write. It is built beside the
// target and renamed over it, so a failed copy never damages an existing one.
Status copy_live_database(SqliteConnection& source, const std::filesystem::path& target);

// A file whose `.bak` refresh waits until the main window is shown: its path and the app's own
// connection to it, which the refresh takes only for the checkpoint.
struct DeferredBackup {
  std::filesystem::path path;
  ConnectionHandle connection;
};

// The `.bak` refresh of a deferred file, run on a worker thread: quick check and copy read
// through a read-only connection of their own, so the app keeps writing while the copy runs.
// Same checks, log lines and "previous copy stays" rule as snapshot_database_file.
void refresh_deferred_backup(const DeferredBackup& backup);

// The one-time copy of the root database taken before the identity migrations. An existing
// copy is never replaced. Returns the copy's path; failures are Io errors.
Result<std::filesystem::path> backup_database_file();
// The same for a root database at a known path.
Result<std::filesystem::path> backup_database_file_at(const std::filesystem::path& root_path);

}  // namespace zendaro::db
