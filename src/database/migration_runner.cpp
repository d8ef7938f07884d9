/*
 * Brings a database file up to date by walking the migration catalogue in order and recording each
 * applied name in the migrations table, which lets a later run skip it. run_list drives the walk,
 * takes the root database's safety copies where they are due, and hands each entry to its own run
 * function or to run_migration. The migrations table must exist before a name is looked up or
 * recorded, and the first failure ends the walk.
 */
#include "database/migration_runner.hpp"

#include <string>

#include "database/backup.hpp"
#include "database/identity_validation.hpp"
#include "database/schema_probe.hpp"
#include "util/log.hpp"

namespace zendaro::db {

namespace {
// The UNIQUE name is what lets record_migration_applied ignore a second insert.
constexpr std::string_view kCreateMigrationsTable =
    "CREATE TABLE IF NOT EXISTS migrations ("
    "id INTEGER PRIMARY KEY, "
    "name TEXT NOT NULL UNIQUE, "
    "applied_at TEXT NOT NULL)";

// Both names are compared as plain text with the catalogue's, so renaming an entry there without
// changing it here would skip its safety copy silently.
constexpr std::string_view kFirstIdentityMigration = "045_canonical_identity";
constexpr std::string_view kIdentityRepairMigration = "048_repair_legacy_local_user_identity";

// Restores the connection after a self-managed text failed part-way: its own transaction is
// rolled back and foreign keys go back to what they were before the text switched them.
void restore_after_failed_text(SqliteConnection& db, bool foreign_keys_were_on) {
  // The rollback goes first because SQLite ignores a foreign_keys change inside an open
  // transaction. Both results are dropped so that the caller still gets the error of the text
  // itself.
  if (db.in_transaction()) (void)db.exec("ROLLBACK");
  (void)db.exec(foreign_keys_were_on ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF");
}

// An error from either step stops the run before the migration starts. backup_database_file keeps
// a copy that already exists, so a second call does not overwrite the first one.
Status checkpoint_and_backup(SqliteConnection& db) {
  if (auto checkpoint = db.exec("PRAGMA wal_checkpoint(FULL);"); !checkpoint) return checkpoint;
  if (auto copy = backup_database_file(); !copy) return fail(copy.error());
  return {};
}

// Root-only steps before a migration: a safety copy of the file before the identity
// migrations first touch it, and again before the repair when legacy-owned rows remain.
Status run_root_step_before(SqliteConnection& db, std::string_view name) {
  // This is reached on every run, even when the migration is already recorded, so the state of the
  // schema decides whether a copy is due: once canonical_identity exists, none is made.
  if (name == kFirstIdentityMigration) {
    auto has_identity = table_exists(db, "canonical_identity");
    if (!has_identity) return fail(has_identity.error());
    if (!*has_identity) return checkpoint_and_backup(db);
  } else if (name == kIdentityRepairMigration) {
    auto legacy = legacy_local_user_rows_exist(db);
    if (!legacy) return fail(legacy.error());
    if (*legacy) return checkpoint_and_backup(db);
  }
  return {};
}

Status run_list(SqliteConnection& db, std::string_view last, bool is_root) {
  if (auto created = db.exec(kCreateMigrationsTable); !created) return created;
  for (const auto& migration : migration_catalog()) {
    if (is_root) {
      if (auto step = run_root_step_before(db, migration.name); !step) return step;
    }
    const auto run = migration.run != nullptr ? migration.run : run_catalog_text;
    if (auto applied = run(db, migration); !applied) return applied;
    // Compared after the entry has run, so `last` itself is included; run_migrations_for passes an
    // empty name to walk the whole list.
    if (migration.name == last) break;
  }
  return {};
}
}  // namespace

Result<bool> migration_already_applied(SqliteConnection& db, std::string_view name) {
  auto stmt = db.prepare("SELECT EXISTS(SELECT 1 FROM migrations WHERE name = ?1)");
  if (!stmt) return fail(stmt.error());
  if (auto bound = stmt->bind(1, name); !bound) return fail(bound.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  return *row && stmt->int64(0) != 0;
}

// A repeated call changes nothing and keeps the first applied_at. The stamp follows the
// connection's VFS, so on a ClockVfs it comes from that clock.
Status record_migration_applied(SqliteConnection& db, std::string_view name) {
  auto stmt = db.prepare("INSERT OR IGNORE INTO migrations (name, applied_at) VALUES (?1, datetime('now'))");
  if (!stmt) return fail(stmt.error());
  if (auto bound = stmt->bind(1, name); !bound) return bound;
  return stmt->run();
}

bool manages_own_transaction(std::string_view sql) {
  return sql.find("BEGIN TRANSACTION") != std::string_view::npos ||
         sql.find("BEGIN;") != std::string_view::npos || sql.find("PRAGMA") != std::string_view::npos;
}

Status run_migration(SqliteConnection& db, std::string_view name, std::string_view sql) {
  auto applied = migration_already_applied(db, name);
  if (!applied) return fail(applied.error());
  if (*applied) {
    log::info("Migration {} already applied, skipping", name);
    return {};
  }
  log::info("Running migration: {}", name);

  if (manages_own_transaction(sql)) {
    // Read before the text runs, since the text may switch the setting and a failure part-way has
    // to put the old value back.
    auto foreign_keys = db.query_int("PRAGMA foreign_keys");
    if (!foreign_keys) return fail(foreign_keys.error());
    const bool foreign_keys_were_on = foreign_keys->value_or(0) != 0;
    // These texts record their own name before their COMMIT, so a crash between the two can
    // no longer leave a committed text unrecorded; recording again here is a no-op for them.
    if (auto ran = db.exec(sql); !ran) {
      restore_after_failed_text(db, foreign_keys_were_on);
      return ran;
    }
    if (auto recorded = record_migration_applied(db, name); !recorded) return recorded;
  } else {
    // The text and its record share one transaction, so they are committed together.
    auto transaction = Transaction::begin(db);
    if (!transaction) return fail(transaction.error());
    if (auto ran = db.exec(sql); !ran) return ran;
    if (auto recorded = record_migration_applied(db, name); !recorded) return recorded;
    if (auto committed = transaction->commit(); !committed) return committed;
  }
  log::info("Migration {} completed successfully", name);
  return {};
}

Status run_catalog_text(SqliteConnection& db, const Migration& migration) {
  return run_migration(db, migration.name, migration.text());
}

bool migrations_pending(SqliteConnection& db) {
  // Looked up first because a new file has no migrations table, and the query by name could not
  // even be prepared there.
  auto has_table = db.query_int("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'migrations'");
  if (!has_table || !has_table->has_value() || **has_table == 0) return true;
  for (const auto& migration : migration_catalog()) {
    auto applied = migration_already_applied(db, migration.name);
    if (!applied || !*applied) return true;
  }
  return false;
}

Status run_migrations_for(SqliteConnection& db, bool validate_identity, bool is_root) {
  if (auto ran = run_list(db, {}, is_root); !ran) return ran;
  // The check runs even when every migration was skipped, so a consistent file is confirmed on
  // each call.
  if (validate_identity) return validate_identity_consistency(db);
  return {};
}

namespace test_hooks {
Status run_migrations_through(SqliteConnection& db, std::string_view last, bool is_root) {
  bool known = false;
  // Without this check a misspelt name would never match in run_list, and the whole catalogue
  // would be applied.
  for (const auto& migration : migration_catalog()) known = known || migration.name == last;
  if (!known) return fail(Error::validation("unknown migration " + std::string(last)));
  return run_list(db, last, is_root);
}
}  // namespace test_hooks

}  // namespace zendaro::db
