#pragma once

#include <filesystem>
#include <string_view>

#include "database/sqlite.hpp"
#include "errors/error.hpp"

namespace zendaro::db {

inline constexpr std::string_view kPreCanonicalBackupName = "zendaro.db.pre-canonical.bak";

// Copies the database behind `source` to `target` with SQLite's online backup API: the copy
// is one consistent snapshot even while other connections write. It is built beside the
// target and renamed over it, so a failed copy never damages an existing one.
Status copy_live_database(SqliteConnection& source, const std::filesystem::path& target);

// The one-time copy of the root database taken before the identity migrations. An existing
// copy is never replaced. Returns the copy's path; failures are Io errors.
Result<std::filesystem::path> backup_database_file();
// The same for a root database at a known path.
Result<std::filesystem::path> backup_database_file_at(const std::filesystem::path& root_path);

}  // namespace zendaro::db
