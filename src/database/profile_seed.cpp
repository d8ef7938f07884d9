/*
 * Brings a profile's own database in line with the root database, which stays attached to the same
 * connection as rootdb meanwhile. One transaction re-keys the owner, then either copies the
 * profile's rows from the root or only refreshes its settings row, and finally rebuilds the
 * identity row, queues an upsert and records the marker. The order matters: choosing between copy
 * and refresh looks for rows under the new key, and the queued upsert joins the identity row just
 * rebuilt. A failing step returns early, before the commit.
 */
#include "database/profile_seed.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "database/migration_runner.hpp"
#include "database/owner_rekey.hpp"
#include "database/profile_paths.hpp"
#include "database/profile_probes.hpp"
#include "database/schema_probe.hpp"
#include "util/log.hpp"
#include "util/time.hpp"

namespace zendaro::db {

namespace {

// One table to copy and the SQL condition that picks its root rows, with ?1 as the seed source's
// id. The condition is pasted into the statement, so it must stay fixed text. Tables selected
// through a parent reach it by a subquery on rootdb. The condition "?1 = ?1" takes every row while
// still using the parameter, since binding a parameter the statement does not have would fail.
struct SeedTable {
  std::string_view table;
  std::string_view filter;
};

// Copy order: parents before the rows that point at them.
constexpr std::array<SeedTable, 16> kSeedTables{{
    {"user_profile", "id = ?1"},
    {"projects", "user_id = ?1"},
    {"time_entries", "user_id = ?1"},
    {"project_entries", "project_id IN (SELECT id FROM rootdb.projects WHERE user_id = ?1)"},
    {"activity_entries", "time_entry_id IN (SELECT id FROM rootdb.time_entries WHERE user_id = ?1)"},
    {"app_entries", "user_id = ?1"},
    {"app_category_map", "user_id = ?1"},
    {"app_icons", "user_id = ?1"},
    {"autostart_rules", "user_id = ?1"},
    {"focus_templates", "user_id = ?1"},
    {"onboarding_progress", "user_id = ?1"},
    {"onboarding_responses_local", "user_id = ?1"},
    {"privacy_consents_local", "user_id = ?1"},
    {"sync_outbox", "local_profile_id = ?1"},
    {"sync_state", "?1 = ?1"},
    {"sync_tombstones", "local_profile_id = ?1"},
}};

// Rows in one of these are enough to show an earlier seed, but they are consulted only once the
// profile's own settings row is found.
constexpr std::array<std::string_view, 4> kSeededEvidenceTables{"canonical_identity", "projects", "time_entries",
                                                                "onboarding_responses_local"};

// Columns that queue_dirty_profile_upsert writes; an outbox lacking one of them gets no upsert.
constexpr std::array<std::string_view, 11> kOutboxColumns{
    "device_id",       "entity_type", "entity_id",     "operation",       "payload_json", "idempotency_key",
    "status",          "attempt_count", "last_attempt_at", "last_error", "synced_at"};

// Carries the storage error's message, whereas step_failed carries its display text.
Error storage_step(std::string_view what, const Error& storage) {
  return Error::internal(fmt::format("{}: {}", what, storage.message()));
}

// Refresh when the file was seeded before; copy when it has never been.
Result<bool> choose_refresh_path(SqliteConnection& db, std::string_view key, bool migrations_present) {
  // A marker settles the question at once. A missing marker, or no migrations table to hold one,
  // proves nothing, so the rows themselves are examined next.
  if (migrations_present) {
    auto marked = migration_already_applied(db, kSeedCompletedMarker);
    if (!marked) return fail(marked.error());
    if (*marked) return true;
  }
  auto own_row = profile_row_exists(db, key);
  if (!own_row) return fail(step_failed("check profile seed row", own_row.error()));
  // Without a settings row under the key the answer is copy, even if other tables hold rows.
  if (!*own_row) return false;
  // A settings row of its own plus real data means a seed that ran before the marker existed.
  for (std::string_view table : kSeededEvidenceTables) {
    auto rows = table_has_rows(db, table);
    if (!rows) return fail(rows.error());
    if (*rows) return true;
  }
  return false;
}

// The root row carries what linking learnt of the account; the profile's own row is where the
// user edits the same fields, and a signed-in start links (and stamps the root row) again. So the
// root's values only fill what the profile row lacks: a blank e-mail or avatar, a blank or
// placeholder name (the names linking itself replaces). A value the user set is never undone.
Status refresh_profile_metadata(SqliteConnection& db, std::string_view seed_source, std::string_view key,
                                const std::optional<std::string>& auth_user_id) {
  // ?1 is the settings row in the root, ?2 the profile's own row. The auth id takes the first
  // non-null of the root's, the given one and the current one. The other fields change only when
  // blank or a placeholder: a display name of 'Local User' with 'Studio' in the root becomes
  // 'Studio', while 'Workshop' stays. If the root's name is blank too, the subquery finds no row
  // and COALESCE keeps the present value. When no row matches ?2, nothing changes and the call
  // still succeeds.
  auto stmt = db.prepare(
      "UPDATE user_profile SET "
      "auth_user_id = COALESCE((SELECT r.auth_user_id FROM rootdb.user_profile AS r WHERE r.id = ?1), ?3, "
      "auth_user_id), "
      "email = CASE WHEN trim(COALESCE(email, '')) = '' THEN COALESCE((SELECT r.email FROM rootdb.user_profile "
      "AS r WHERE r.id = ?1), email) ELSE email END, "
      "display_name = CASE WHEN trim(COALESCE(display_name, '')) = '' OR display_name IN ('Local User', "
      "'Zendaro User') THEN COALESCE((SELECT r.display_name FROM rootdb.user_profile AS r WHERE r.id = ?1 "
      "AND trim(COALESCE(r.display_name, '')) <> ''), display_name) ELSE display_name END, "
      "avatar_url = CASE WHEN trim(COALESCE(avatar_url, '')) = '' THEN COALESCE((SELECT r.avatar_url FROM "
      "rootdb.user_profile AS r WHERE r.id = ?1 AND trim(COALESCE(r.avatar_url, '')) <> ''), avatar_url) "
      "ELSE avatar_url END "
      "WHERE id = ?2");
  if (!stmt) return fail(storage_step("refresh seeded user profile metadata", stmt.error()));
  // Each step runs only if the one before succeeded, so ran ends up holding the first failure.
  Status ran = stmt->bind(1, seed_source);
  if (ran) ran = stmt->bind(2, key);
  if (ran) ran = stmt->bind(3, auth_user_id);
  if (ran) ran = stmt->run();
  if (!ran) return fail(storage_step("refresh seeded user profile metadata", ran.error()));
  return {};
}

Status copy_from_root(SqliteConnection& db, std::string_view key, std::string_view seed_source) {
  auto removed = delete_seed_rows_except(db, key);
  if (!removed) return fail(removed.error());
  if (*removed > 0) log::info("[DB] Removed {} placeholder profile seed row(s) before active seed", *removed);
  // Stops at the first table that fails; the tables already copied are undone with the caller's
  // transaction.
  for (const auto& seed : kSeedTables) {
    if (auto copied = copy_table_from_root(db, seed.table, seed.filter, seed_source); !copied) return copied;
  }
  return {};
}

Status rebuild_identity(SqliteConnection& db, std::string_view key, const ActiveIdentityRow& row) {
  // Emptying the table first leaves exactly one identity row, the active one, whatever keys
  // earlier openings wrote. Both timestamps share one value, so created_at starts afresh on each
  // rebuild.
  if (auto reset = db.exec("DELETE FROM canonical_identity"); !reset)
    return fail(storage_step("reset profile canonical identity", reset.error()));
  const std::string now = time::format_offset(time::now());
  auto stmt = db.prepare(
      "INSERT INTO canonical_identity (profile_id, device_id, auth_user_id, is_active, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, 1, ?4, ?4)");
  if (!stmt) return fail(storage_step("insert profile canonical identity", stmt.error()));
  Status ran = stmt->bind(1, key);
  if (ran) ran = stmt->bind(2, row.device_id);
  if (ran) ran = stmt->bind(3, row.auth_user_id);
  if (ran) ran = stmt->bind(4, now);
  if (ran) ran = stmt->run();
  if (!ran) return fail(storage_step("insert profile canonical identity", ran.error()));
  return {};
}

// Steps between ATTACH and DETACH; the transaction rolls back unless it reaches its commit.
Status seed_inside_transaction(SqliteConnection& db, const ActiveIdentityRow& row) {
  const std::string key(row.product_user_id());
  // The published connection may be writing this file meanwhile: a deferred transaction that
  // reads first cannot wait its turn to write (SQLite answers "database is locked" at once),
  // so the seed takes the write lock up front and waits for it.
  auto tx = Transaction::begin(db, TransactionMode::Immediate);
  if (!tx) return fail(tx.error());

  // Moves rows still held under the old profile id before the choice below, which looks for the
  // settings row under the key alone and would otherwise take a seeded file for a new one.
  if (auto moved = normalize_profile_database_owner(db, row.profile_id, key, row.auth_user_id); !moved)
    return fail(step_failed("normalize profile owner before seed", moved.error()));

  // Asked once and used twice: without this table the marker is neither read above the copy nor
  // written at the end.
  auto migrations_present = table_exists(db, "migrations");
  if (!migrations_present) return fail(migrations_present.error());
  auto refresh = choose_refresh_path(db, key, *migrations_present);
  if (!refresh) return fail(refresh.error());

  auto seed_source = root_seed_profile_id(db, row.profile_id, key);
  if (!seed_source) return fail(step_failed("resolve root seed profile", seed_source.error()));

  if (*refresh) {
    if (auto refreshed = refresh_profile_metadata(db, *seed_source, key, row.auth_user_id); !refreshed)
      return refreshed;
  } else {
    if (auto copied = copy_from_root(db, key, *seed_source); !copied) return copied;
    // Copied rows still carry the id they had in the root. For profile id "local-1" and key
    // "u-42", a root without a "u-42" settings row makes "local-1" the seed source, so rows arrive
    // under "local-1" and are moved to "u-42" here.
    if (auto moved = normalize_profile_database_owner(db, *seed_source, key, row.auth_user_id); !moved)
      return fail(step_failed("normalize profile owner after seed", moved.error()));
  }

  if (auto rebuilt = rebuild_identity(db, key, row); !rebuilt) return rebuilt;
  if (auto queued = queue_dirty_profile_upsert(db, key); !queued) return queued;
  // Written in the same transaction as the rows, so an interrupted seed leaves neither and the
  // next opening decides again.
  if (*migrations_present) {
    if (auto marked = record_migration_applied(db, kSeedCompletedMarker); !marked) return marked;
  }
  return tx->commit();
}

// The path is bound as a value, so quotes in a folder name need no escaping.
Status attach_root(SqliteConnection& db, const std::filesystem::path& root_db_path) {
  auto attach = db.prepare("ATTACH DATABASE ?1 AS rootdb");
  if (!attach) return fail(attach.error());
  if (auto bound = attach->bind(1, path_text(root_db_path)); !bound) return bound;
  return attach->run();
}

}  // namespace

Error step_failed(std::string_view step, const Error& error) {
  return Error::internal(fmt::format("{}: {}", step, error.display()));
}

Result<std::string> root_seed_profile_id(SqliteConnection& db, std::string_view profile_id, std::string_view key) {
  auto has_table = schema_table_exists(db, kRootSchemaName, "user_profile");
  if (!has_table) return fail(has_table.error());
  if (*has_table) {
    auto own = count_with_texts(db, "SELECT EXISTS(SELECT 1 FROM rootdb.user_profile WHERE id = ?1)", {key});
    if (!own) return fail(own.error());
    if (*own != 0) return std::string(key);
  }
  // Reached when the root has no settings table or no row for the key. Whether a row for
  // profile_id exists is not checked; without one, the settings copy selects nothing.
  return std::string(profile_id);
}

Status copy_table_from_root(SqliteConnection& db, std::string_view table, std::string_view filter,
                            std::string_view seed_source_id) {
  auto in_main = schema_table_exists(db, "main", table);
  if (!in_main) return fail(in_main.error());
  auto in_root = schema_table_exists(db, kRootSchemaName, table);
  if (!in_root) return fail(in_root.error());
  if (!*in_main || !*in_root) return {};
  auto main_columns = schema_table_columns(db, "main", table);
  if (!main_columns) return fail(main_columns.error());
  auto root_columns = schema_table_columns(db, kRootSchemaName, table);
  if (!root_columns) return fail(root_columns.error());
  // Columns are matched by name, in main's order, and the same list serves INSERT and SELECT, so
  // values line up even when the two tables order them differently. With main (id, name, color)
  // and root (name, id, icon) the list is id, name; color gets its default and icon is left
  // behind.
  std::string columns;
  for (const auto& column : *main_columns) {
    bool shared = false;
    for (const auto& other : *root_columns) shared = shared || other == column;
    if (!shared) continue;
    if (!columns.empty()) columns += ", ";
    columns += quote_identifier(column);
  }
  // Without a shared column the list would be empty and the statement invalid SQL.
  if (columns.empty()) return {};
  const std::string quoted = quote_identifier(table);
  // Rows that would break a uniqueness or NOT NULL constraint are skipped without an error, so
  // what the profile already holds wins over the root's copy.
  auto copied = run_with_texts(db,
                               "INSERT OR IGNORE INTO " + quoted + " (" + columns + ") SELECT " + columns +
                                   " FROM rootdb." + quoted + " WHERE " + std::string(filter),
                               {seed_source_id});
  if (!copied) return fail(Error::internal(fmt::format("copy root table {}: {}", table, copied.error().message())));
  return {};
}

Status queue_dirty_profile_upsert(SqliteConnection& db, std::string_view key) {
  // A schema without the needed tables or columns counts as success with nothing queued, so
  // seeding can still commit.
  for (std::string_view table : {"user_profile", "canonical_identity", "sync_outbox"}) {
    auto present = table_exists(db, table);
    if (!present) return fail(present.error());
    if (!*present) return {};
  }
  for (std::string_view column : kOutboxColumns) {
    auto present = column_exists(db, "sync_outbox", column);
    if (!present) return fail(present.error());
    if (!*present) return {};
  }
  // The idempotency key is built from device and profile, such as "d1:profile:u-42:upsert", so a
  // repeat meets the same outbox row instead of adding another. That row gets the new payload and
  // returns to pending with its attempts cleared, but only from pending, failed or synced; a row
  // in another status is left untouched. A profile without an auth id, or already marked synced,
  // selects no row, which is not an error.
  auto queued = run_with_texts(
      db,
      "INSERT INTO sync_outbox (id, local_profile_id, device_id, entity_type, entity_id, operation, payload_json, "
      "idempotency_key, status, attempt_count, last_attempt_at, last_error, synced_at, created_at) "
      "SELECT lower(hex(randomblob(16))), up.id, ci.device_id, 'profile', up.id, 'upsert', "
      "json_object('id', up.id, 'updated_at', up.updated_at, 'sync_version', COALESCE(up.sync_version, 1)), "
      "ci.device_id || ':profile:' || up.id || ':upsert', 'pending', 0, NULL, NULL, NULL, "
      "COALESCE(up.updated_at, datetime('now')) "
      "FROM user_profile AS up JOIN canonical_identity AS ci ON ci.profile_id = up.id "
      "WHERE up.id = ?1 AND ci.auth_user_id IS NOT NULL AND COALESCE(up.synced, 0) = 0 "
      "ON CONFLICT(idempotency_key) DO UPDATE SET payload_json = excluded.payload_json, status = 'pending', "
      "attempt_count = 0, last_attempt_at = NULL, last_error = NULL, created_at = excluded.created_at, "
      "synced_at = NULL WHERE sync_outbox.status IN ('pending', 'failed', 'synced')",
      {key});
  if (!queued) return fail(storage_step("queue dirty profile upsert", queued.error()));
  return {};
}

Status seed_profile_database(SqliteConnection& db, const std::filesystem::path& root_db_path,
                             const ActiveIdentityRow& row) {
  if (auto attached = attach_root(db, root_db_path); !attached)
    return fail(step_failed("attach root database", attached.error()));

  // By the time this returns its transaction has ended, by commit or rollback; SQLite refuses to
  // detach a database that an open transaction is using.
  Status seeded = seed_inside_transaction(db, row);
  // A detach failure must not hide the seed's own outcome.
  (void)db.exec("DETACH DATABASE rootdb");
  return seeded;
}

}  // namespace zendaro::db
