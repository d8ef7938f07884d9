#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "database/active_identity.hpp"
#include "database/profile_store.hpp"
#include "database/sqlite.hpp"
#include "errors/error.hpp"

namespace zendaro::db {

// Keeps owner ids consistent when a profile's owner id changes (linking moves it from the
// profile id to the account id) and when its rows move from the root into its own file. Every
// operation skips tables and columns the file does not have, so any schema version works.

// UPDATE t SET c = new WHERE c = old; a unique collision fails with the storage error.
Status update_owned_column(SqliteConnection& db, std::string_view table, std::string_view column,
                           std::string_view old_id, std::string_view new_id);
// DELETE FROM t WHERE c IN (a, b); the number of rows deleted.
Result<std::int64_t> delete_owned_rows(SqliteConnection& db, std::string_view table, std::string_view column,
                                       std::string_view a, std::string_view b);

// Moves every owned row, outbox key and the identity from old to new, then re-applies the
// account id to the settings row. Runs inside its caller's transaction.
Status normalize_profile_database_owner(SqliteConnection& db, std::string_view old_id, std::string_view new_id,
                                        const std::optional<std::string>& auth_user_id);

// Deletes what the migrations made in a new profile file for owners other than key.
Result<std::int64_t> delete_seed_rows_except(SqliteConnection& db, std::string_view key);

// One settings row, one active identity and no rows of another owner, else a Validation error.
Status validate_profile_database(SqliteConnection& db, std::string_view key);

// Deletes the active profile's product rows (under its profile id and its key) from the root.
Status prune_root_product_data(ProfileStore& store, const ActiveIdentityRow& row);
// The same on a given root connection, which the caller holds.
Status prune_root_product_rows(SqliteConnection& root, const ActiveIdentityRow& row);

// Whether either owner has a time entry still open in either profile file.
Result<bool> profile_paths_have_open_entry(std::string_view first, std::string_view second);
Result<bool> profile_paths_have_open_entry_at(const std::filesystem::path& root_db_path, std::string_view first,
                                              std::string_view second);
Result<bool> profile_database_has_open_entry(const std::filesystem::path& path, std::string_view a,
                                             std::string_view b);

}  // namespace zendaro::db
