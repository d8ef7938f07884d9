/*
 * Moves rows from one owner id to another, deletes rows by owner, checks that a profile file
 * belongs to a single owner, and looks for time entries still open. The table lists below drive
 * the loops, and has_column or both_tables usually probes the schema first, so an absent table
 * means nothing to do and not an error. The functions run several statements in a row and begin no
 * transaction themselves, so after a failure the earlier steps stand unless the caller rolls them
 * back. The order of the steps matters throughout, because some rows can only be found or deleted
 * through others.
 */
#include "database/owner_rekey.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <array>
#include <utility>

#include "database/config.hpp"
#include "database/connection.hpp"
#include "database/profile_paths.hpp"
#include "database/profile_probes.hpp"
#include "database/schema_probe.hpp"
#include "util/log.hpp"

namespace zendaro::db {

namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// Tables whose user_id follows the owner on a re-key, in the order they move.
constexpr std::array<std::string_view, 15> kRekeyedUserIdTables{
    "projects",         "time_entries",     "activity_entries",         "app_entries",
    "app_category_map", "app_icons",        "autostart_rules",          "focus_templates",
    "onboarding_progress", "onboarding_responses_local", "privacy_consents_local", "workbook_notes",
    "tasks",            "plan_blocks",      "clients"};

// Tables that delete_seed_rows_except clears by user_id, in this order. activity_entries is absent
// because its rows are found through their time entry, and onboarding_progress because it goes
// with the user_profile row.
constexpr std::array<std::string_view, 10> kPlaceholderUserIdTables{
    "app_entries", "time_entries", "projects", "clients", "app_category_map", "app_icons",
    "autostart_rules", "focus_templates", "onboarding_responses_local", "privacy_consents_local"};

// These two name their owner in local_profile_id, so they need a pass of their own beside each
// user_id list.
constexpr std::array<std::string_view, 2> kProfileIdTables{"sync_outbox", "sync_tombstones"};

// Each table with the column that names its owner, as validate_profile_database checks them.
// user_profile is listed by its own id, so a second settings row counts as stray.
constexpr std::array<Pair, 15> kStrayOwnerColumns{{
    {"user_profile", "id"},
    {"projects", "user_id"},
    {"clients", "user_id"},
    {"time_entries", "user_id"},
    {"activity_entries", "user_id"},
    {"app_entries", "user_id"},
    {"app_category_map", "user_id"},
    {"app_icons", "user_id"},
    {"autostart_rules", "user_id"},
    {"focus_templates", "user_id"},
    {"onboarding_progress", "user_id"},
    {"onboarding_responses_local", "user_id"},
    {"privacy_consents_local", "user_id"},
    {"sync_outbox", "local_profile_id"},
    {"sync_tombstones", "local_profile_id"},
}};

// Tables that prune_root_product_rows clears by user_id. activity_entries is handled before this
// list through its time entries; user_profile and canonical_identity are not pruned, so the root
// keeps its settings and identity rows.
constexpr std::array<std::string_view, 11> kPrunedUserIdTables{
    "projects", "clients", "time_entries", "app_entries", "app_category_map", "app_icons",
    "autostart_rules", "focus_templates", "onboarding_progress", "onboarding_responses_local",
    "privacy_consents_local"};

// A missing table answers false just like a missing column; an error means that the probe itself
// failed.
Result<bool> has_column(SqliteConnection& db, std::string_view table, std::string_view column) {
  auto table_present = table_exists(db, table);
  if (!table_present) return fail(table_present.error());
  if (!*table_present) return false;
  return column_exists(db, table, column);
}

// For statements whose subquery reads a second table: SQLite cannot prepare a statement that names
// a missing table, so both must be there.
Result<bool> both_tables(SqliteConnection& db, std::string_view a, std::string_view b) {
  auto first = table_exists(db, a);
  if (!first) return fail(first.error());
  if (!*first) return false;
  return table_exists(db, b);
}

// Puts the failed step in front of the storage message, so the error tells which of many similar
// deletes went wrong.
Error step_error(std::string_view what, const Error& storage) {
  return Error::internal(fmt::format("{}: {}", what, storage.message()));
}

// The copy takes the old row's e-mail, which is UNIQUE: the old row gives it up first (it is
// deleted once everything has moved), or the insert would be ignored and every owned row
// would then point at a settings row that does not exist.
Status copy_user_profile_row(SqliteConnection& db, std::string_view old_id, std::string_view new_id,
                             const std::optional<std::string>& auth_user_id) {
  // The column list comes from the file itself, so the copy carries every column this schema
  // version has without naming them here.
  auto columns = schema_table_columns(db, "main", "user_profile");
  if (!columns) return fail(columns.error());
  if (columns->empty()) return {};
  bool has_email = false;
  bool has_account = false;
  std::string names;
  std::string values;
  // Names and values grow in step, so each value lands in its own column. For the columns id,
  // email, auth_user_id and theme, the values become ?1, ?4, COALESCE(?3, auth_user_id) and the
  // old row's theme.
  for (const auto& column : *columns) {
    if (!names.empty()) {
      names += ", ";
      values += ", ";
    }
    names += quote_identifier(column);
    if (column == "id") {
      values += "?1";
    } else if (column == "auth_user_id") {
      // A given account id wins; a null one keeps what the old row holds.
      values += "COALESCE(?3, auth_user_id)";
      has_account = true;
    } else if (column == "email") {
      values += "?4";
      has_email = true;
    } else {
      values += quote_identifier(column);
    }
  }
  std::optional<std::string> email;
  if (has_email) {
    // The address has to be read before it is cleared, since the copy receives it through ?4 and
    // no longer finds it in the old row.
    auto read = db.prepare("SELECT email FROM user_profile WHERE id = ?1");
    if (!read) return fail(read.error());
    if (auto b = read->bind(1, old_id); !b) return b;
    auto row = read->step();
    if (!row) return fail(row.error());
    if (*row) email = read->text(0);
    // Without an address there is nothing to free, and ?4 is later bound as null.
    if (email) {
      auto freed = run_with_texts(db, "UPDATE user_profile SET email = NULL WHERE id = ?1", {old_id});
      if (!freed) return fail(freed.error());
    }
  }
  // On a conflict this inserts nothing and still succeeds, which is why
  // normalize_profile_database_owner looks for the new row again before it deletes the old one.
  auto stmt = db.prepare("INSERT OR IGNORE INTO user_profile (" + names + ") SELECT " + values +
                         " FROM user_profile WHERE id = ?2");
  if (!stmt) return fail(stmt.error());
  if (auto b = stmt->bind(1, new_id); !b) return b;
  if (auto b = stmt->bind(2, old_id); !b) return b;
  // Only the parameters the statement names can be bound.
  if (has_account) {
    if (auto b = stmt->bind(3, auth_user_id); !b) return b;
  }
  if (has_email) {
    if (auto b = stmt->bind(4, email); !b) return b;
  }
  return stmt->run();
}

}  // namespace

Status update_owned_column(SqliteConnection& db, std::string_view table, std::string_view column,
                           std::string_view old_id, std::string_view new_id) {
  if (old_id == new_id) return {};
  auto present = has_column(db, table, column);
  if (!present) return fail(present.error());
  if (!*present) return {};
  // Table and column names cannot be bound as parameters, so they are quoted into the text, while
  // the ids are always bound.
  auto moved = run_with_texts(db,
                              "UPDATE " + quote_identifier(table) + " SET " + quote_identifier(column) +
                                  " = ?2 WHERE " + quote_identifier(column) + " = ?1",
                              {old_id, new_id});
  if (!moved) return fail(moved.error());
  return {};
}

Result<std::int64_t> delete_owned_rows(SqliteConnection& db, std::string_view table, std::string_view column,
                                       std::string_view a, std::string_view b) {
  auto present = has_column(db, table, column);
  if (!present) return fail(present.error());
  // Zero lets callers add the result to their total without a special case for absent tables.
  if (!*present) return 0;
  // The two ids may be equal; IN then matches the same rows once and the count stays right.
  return run_with_texts(
      db, "DELETE FROM " + quote_identifier(table) + " WHERE " + quote_identifier(column) + " IN (?1, ?2)", {a, b});
}

Status normalize_profile_database_owner(SqliteConnection& db, std::string_view old_id, std::string_view new_id,
                                        const std::optional<std::string>& auth_user_id) {
  // With equal ids no row has to move, and only the account id at the end is applied.
  if (old_id != new_id) {
    // The new settings row exists before any owned row points at it; the old one goes last,
    // once nothing refers to it any more.
    auto old_row = profile_row_exists(db, old_id);
    if (!old_row) return fail(old_row.error());
    if (*old_row) {
      auto new_row = profile_row_exists(db, new_id);
      if (!new_row) return fail(new_row.error());
      // A settings row already stored under the new id is kept as it is, and the old row's
      // settings are not merged into it.
      if (!*new_row) {
        if (auto copied = copy_user_profile_row(db, old_id, new_id, auth_user_id); !copied) return copied;
      }
    }
    // A unique collision in these tables ends the re-key with an error, unlike the outbox and
    // identity rows further down, where the row already under the new id wins.
    for (std::string_view table : kRekeyedUserIdTables) {
      if (auto moved = update_owned_column(db, table, "user_id", old_id, new_id); !moved) return moved;
    }
    for (std::string_view table : kProfileIdTables) {
      if (auto moved = update_owned_column(db, table, "local_profile_id", old_id, new_id); !moved) return moved;
    }
    auto keyed = has_column(db, "sync_outbox", "idempotency_key");
    if (!keyed) return fail(keyed.error());
    if (*keyed) {
      // The id sits both in entity_id and inside the key, so both change in one statement: with p1
      // moving to a1, dev:profile:p1:upsert becomes dev:profile:a1:upsert. OR IGNORE leaves a row
      // untouched when its new key is already taken.
      auto moved = run_with_texts(db,
                                  "UPDATE OR IGNORE sync_outbox SET entity_id = ?2, "
                                  "idempotency_key = replace(idempotency_key, ?1, ?2) "
                                  "WHERE entity_type = 'profile' AND entity_id = ?1",
                                  {old_id, new_id});
      if (!moved) return fail(moved.error());
      // Events whose new key already existed could not move: the event under the new key wins.
      auto dropped = run_with_texts(db,
                                    "DELETE FROM sync_outbox WHERE entity_type = 'profile' AND entity_id = ?1 "
                                    "AND EXISTS (SELECT 1 FROM sync_outbox AS kept "
                                    "WHERE kept.entity_type = 'profile' AND kept.entity_id = ?2)",
                                    {old_id, new_id});
      if (!dropped) return fail(dropped.error());
    }
    auto identity = has_column(db, "canonical_identity", "profile_id");
    if (!identity) return fail(identity.error());
    if (*identity) {
      // If the new id already has an identity that collides, the old row stays where it is and the
      // delete below removes it.
      auto moved = run_with_texts(
          db, "UPDATE OR IGNORE canonical_identity SET profile_id = ?2 WHERE profile_id = ?1", {old_id, new_id});
      if (!moved) return fail(moved.error());
      // The EXISTS test makes sure an identity under the old id goes only when one under the new
      // id remains.
      auto dropped = run_with_texts(db,
                                    "DELETE FROM canonical_identity WHERE profile_id = ?1 AND EXISTS "
                                    "(SELECT 1 FROM canonical_identity AS kept WHERE kept.profile_id = ?2)",
                                    {old_id, new_id});
      if (!dropped) return fail(dropped.error());
    }
    // Asked again because the copy may have been ignored, or there may have been no old row to
    // copy. Without a new row the old settings row stays.
    auto new_row = profile_row_exists(db, new_id);
    if (!new_row) return fail(new_row.error());
    if (*new_row) {
      auto dropped = run_with_texts(db,
                                    "DELETE FROM user_profile WHERE id = ?1 AND EXISTS "
                                    "(SELECT 1 FROM user_profile AS kept WHERE kept.id = ?2)",
                                    {old_id, new_id});
      if (!dropped) return fail(dropped.error());
    }
  }
  // Reached for equal ids too, and also covers a new settings row that existed beforehand and so
  // never went through the copy.
  auto account_column = has_column(db, "user_profile", "auth_user_id");
  if (!account_column) return fail(account_column.error());
  if (!*account_column) return {};
  // An absent account id never clears a stored one.
  auto stmt = db.prepare("UPDATE user_profile SET auth_user_id = COALESCE(?2, auth_user_id) WHERE id = ?1");
  if (!stmt) return fail(stmt.error());
  if (auto b = stmt->bind(1, new_id); !b) return b;
  if (auto b = stmt->bind(2, auth_user_id); !b) return b;
  // If no settings row has the new id, the update matches nothing and still succeeds.
  return stmt->run();
}

// Returns the sum of what the single deletes report. Every step compares with the same key, so key
// must be the owner id the file's rows already carry.
Result<std::int64_t> delete_seed_rows_except(SqliteConnection& db, std::string_view key) {
  std::int64_t removed = 0;
  // Identities before settings rows (their foreign key restricts), children before parents.
  auto identity = has_column(db, "canonical_identity", "profile_id");
  if (!identity) return fail(identity.error());
  if (*identity) {
    auto n = run_with_texts(db, "DELETE FROM canonical_identity WHERE profile_id <> ?1", {key});
    if (!n) return fail(step_error("delete placeholder canonical identity", n.error()));
    removed += *n;
  }
  auto activity = both_tables(db, "activity_entries", "time_entries");
  if (!activity) return fail(activity.error());
  if (*activity) {
    // Activity rows are chosen by the owner of their time entry, because their own user_id may be
    // null. Once the time entries are gone the subquery would find nothing and these rows would
    // stay behind.
    auto n = run_with_texts(db,
                            "DELETE FROM activity_entries WHERE time_entry_id IN "
                            "(SELECT id FROM time_entries WHERE user_id <> ?1)",
                            {key});
    if (!n) return fail(step_error("delete placeholder activity rows", n.error()));
    removed += *n;
  }
  auto rollups = both_tables(db, "project_entries", "projects");
  if (!rollups) return fail(rollups.error());
  if (*rollups) {
    // Rollups are reached only through their project here, so they have to go while the projects
    // can still be looked up.
    auto n = run_with_texts(db,
                            "DELETE FROM project_entries WHERE project_id IN "
                            "(SELECT id FROM projects WHERE user_id <> ?1)",
                            {key});
    if (!n) return fail(step_error("delete placeholder project rollups", n.error()));
    removed += *n;
  }
  // Deletes one table's rows of other owners and adds them to the shared total. A null owner is
  // not matched by <>, so such a row stays; validate_profile_database compares the same way and
  // does not count it as stray.
  auto owned = [&](std::string_view table, std::string_view column) -> Status {
    auto present = has_column(db, table, column);
    if (!present) return fail(present.error());
    if (!*present) return {};
    auto n = run_with_texts(
        db, "DELETE FROM " + quote_identifier(table) + " WHERE " + quote_identifier(column) + " <> ?1", {key});
    if (!n) return fail(step_error(fmt::format("delete placeholder rows from {}", table), n.error()));
    removed += *n;
    return {};
  };
  for (std::string_view table : kPlaceholderUserIdTables) {
    if (auto done = owned(table, "user_id"); !done) return fail(done.error());
  }
  for (std::string_view table : kProfileIdTables) {
    if (auto done = owned(table, "local_profile_id"); !done) return fail(done.error());
  }
  // Settings rows go last, after the rows that name them as owner.
  auto profiles = table_exists(db, "user_profile");
  if (!profiles) return fail(profiles.error());
  if (*profiles) {
    // Cascades to the placeholder owner's onboarding_progress rows.
    auto n = run_with_texts(db, "DELETE FROM user_profile WHERE id <> ?1", {key});
    if (!n) return fail(step_error("delete placeholder profile rows", n.error()));
    removed += *n;
  }
  return removed;
}

Status validate_profile_database(SqliteConnection& db, std::string_view key) {
  // This count and the next run without a schema probe, so a file lacking user_profile or
  // canonical_identity fails here, while the tables in the loop below are optional.
  auto profiles = count_with_texts(db, "SELECT COUNT(*) FROM user_profile WHERE id = ?1", {key});
  if (!profiles) return fail(profiles.error());
  if (*profiles != 1)
    return fail(Error::validation(fmt::format("Profile database for {} has {} matching user_profile rows", key, *profiles)));
  auto active = count_with_texts(
      db, "SELECT COUNT(*) FROM canonical_identity WHERE profile_id = ?1 AND is_active = 1", {key});
  // Only active identities count: one active and one inactive row for the key pass, while a single
  // inactive row fails with a count of 0.
  if (!active) return fail(active.error());
  if (*active != 1)
    return fail(Error::validation(fmt::format("Profile database for {} has {} active identity rows", key, *active)));
  // The first table with a stray row ends the check. A file with settings rows for both the key
  // and another id passes the first count with 1 and is caught here, by the user_profile entry.
  for (const auto& [table, column] : kStrayOwnerColumns) {
    auto present = has_column(db, table, column);
    if (!present) return fail(present.error());
    if (!*present) continue;
    auto stray = count_with_texts(
        db, "SELECT COUNT(*) FROM " + quote_identifier(table) + " WHERE " + quote_identifier(column) + " <> ?1", {key});
    if (!stray) return fail(stray.error());
    if (*stray > 0)
      return fail(Error::validation(
          fmt::format("Profile database for {} contains {} stray row(s) in {}.{}", key, *stray, table, column)));
  }
  return {};
}

Status prune_root_product_rows(SqliteConnection& root, const ActiveIdentityRow& row) {
  // Rows in the root may have been written under either id, so each delete below matches both.
  const std::string_view key = row.product_user_id();
  const std::string_view profile_id = row.profile_id;
  std::int64_t total = 0;
  auto rollups = both_tables(root, "project_entries", "projects");
  if (!rollups) return fail(rollups.error());
  // Rollups and activity rows come before the user_id list, since they are found through projects
  // and time_entries, which that list deletes.
  if (*rollups) {
    auto n = run_with_texts(root,
                            "DELETE FROM project_entries WHERE project_id IN "
                            "(SELECT id FROM projects WHERE user_id IN (?1, ?2))",
                            {profile_id, key});
    if (!n) return fail(n.error());
    total += *n;
  }
  auto activity = both_tables(root, "activity_entries", "time_entries");
  if (!activity) return fail(activity.error());
  if (*activity) {
    auto n = run_with_texts(root,
                            "DELETE FROM activity_entries WHERE time_entry_id IN "
                            "(SELECT id FROM time_entries WHERE user_id IN (?1, ?2))",
                            {profile_id, key});
    if (!n) return fail(n.error());
    total += *n;
  }
  for (std::string_view table : kPrunedUserIdTables) {
    auto n = delete_owned_rows(root, table, "user_id", profile_id, key);
    if (!n) return fail(n.error());
    total += *n;
  }
  for (std::string_view table : kProfileIdTables) {
    auto n = delete_owned_rows(root, table, "local_profile_id", profile_id, key);
    if (!n) return fail(n.error());
    total += *n;
  }
  // Logged only when something was deleted, so repeating the prune on an already emptied root adds
  // no line.
  if (total > 0) log::info("[DB] Pruned {} product row(s) from root database for {}", total, key);
  return {};
}

Status prune_root_product_data(ProfileStore& store, const ActiveIdentityRow& row) {
  auto handle = store.root();
  if (!handle) return fail(handle.error());
  // The guard lives until the function returns, so the connection stays locked across all the
  // deletes and not just the first.
  auto locked = (*handle)->lock();
  if (!locked) return fail(Error::internal("Failed to lock root database connection: " + locked.error().message()));
  return prune_root_product_rows(**locked, row);
}

Result<bool> profile_database_has_open_entry(const std::filesystem::path& path, std::string_view a,
                                             std::string_view b) {
  struct stat info {};
  // A path that stat cannot reach counts as having no open entry, and no connection is opened for
  // it.
  if (::stat(path.c_str(), &info) != 0) return false;
  auto db = DatabaseConnection::open_sqlite(path);
  if (!db) return fail(db.error());
  auto present = table_exists(*db, "time_entries");
  if (!present) return fail(present.error());
  if (!*present) return false;
  // EXISTS stops at the first match and yields 0 or 1. Any one sign is enough: a row with an
  // end_time but status RUNNING still counts as open, as do the rows recover_open_time_entries_in
  // would repair.
  auto open = count_with_texts(*db,
                               "SELECT EXISTS(SELECT 1 FROM time_entries WHERE user_id IN (?1, ?2) AND "
                               "(end_time IS NULL OR COALESCE(is_active, 0) != 0 OR status = 'RUNNING'))",
                               {a, b});
  if (!open) return fail(open.error());
  return *open != 0;
}

Result<bool> profile_paths_have_open_entry_at(const std::filesystem::path& root_db_path, std::string_view first,
                                              std::string_view second) {
  auto second_path = profile_database_path(root_db_path, second);
  if (!second_path) return fail(second_path.error());
  // Each file is searched for both ids, since a file may hold rows under either one while an owner
  // id changes.
  auto in_second = profile_database_has_open_entry(*second_path, first, second);
  if (!in_second) return fail(in_second.error());
  if (*in_second) return true;
  // Equal ids lead to the same file, which has just been searched.
  if (first == second) return false;
  auto first_path = profile_database_path(root_db_path, first);
  if (!first_path) return fail(first_path.error());
  return profile_database_has_open_entry(*first_path, first, second);
}

// Takes the root path from the default configuration; profile_paths_have_open_entry_at does the
// work for any given root.
Result<bool> profile_paths_have_open_entry(std::string_view first, std::string_view second) {
  auto config = DatabaseConfig::default_config();
  if (!config) return fail(Error::internal("Failed to get database config: " + config.error().message()));
  return profile_paths_have_open_entry_at(config->db_path, first, second);
}

}  // namespace zendaro::db
