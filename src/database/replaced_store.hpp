#pragma once

#include <filesystem>

#include "database/sqlite.hpp"
#include "errors/error.hpp"

namespace zendaro::db {

// Refuses to open a root database that is empty (or missing, which opens as empty) or has no
// `canonical_identity` table while its ".bak" copy or the "profiles" folder beside it shows an
// earlier installation: opening it would refresh the backup with the empty file and build a new
// identity over the user's. Looks only; nothing on disk is changed. A true first start passes.
Status refuse_replaced_root(const std::filesystem::path& root_path);

// The same for a profile's "data.db", whose only witness of an earlier installation is its own
// ".bak": a profile opened for the first time has none and passes.
Status refuse_replaced_profile(const std::filesystem::path& profile_path);

// True when the store behind `source` may replace the ".bak" at `copy`: it holds identity rows,
// or the copy shows no more of an installation than the store does (first start, stores from
// before the identity tables). An empty store never overwrites the copy of a real one.
bool may_replace_backup(SqliteConnection& source, const std::filesystem::path& copy);

}  // namespace zendaro::db
