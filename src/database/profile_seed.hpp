#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "database/active_identity.hpp"
#include "database/sqlite.hpp"
#include "errors/error.hpp"

namespace zendaro::db {

inline constexpr std::string_view kSeedCompletedMarker = "seed_completed";
inline constexpr std::string_view kRootSchemaName = "rootdb";

// The first opening copies the profile's rows out of the root into its own file; every later
// one re-keys, refreshes the settings row from the root and rebuilds the identity row.
Status seed_profile_database(SqliteConnection& db, const std::filesystem::path& root_db_path,
                             const ActiveIdentityRow& row);

// INSERT OR IGNORE of the columns both sides share, for the rows the filter selects; a table
// missing on either side is skipped.
Status copy_table_from_root(SqliteConnection& db, std::string_view table, std::string_view filter,
                            std::string_view seed_source_id);

// One live profile upsert for a linked profile whose settings row the cloud has not confirmed.
Status queue_dirty_profile_upsert(SqliteConnection& db, std::string_view key);

// The root's settings row to seed from: the key's own when the root has it, else the profile id's.
Result<std::string> root_seed_profile_id(SqliteConnection& db, std::string_view profile_id, std::string_view key);

// "{step}: {display text}": how a failing named step of the store reports.
Error step_failed(std::string_view step, const Error& error);

}  // namespace zendaro::db
