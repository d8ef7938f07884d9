/*
 * Adds the clients table with its change-capture triggers and gives projects a client_id column.
 * build() joins the fixed table text with generated trigger text once; the runner executes the
 * result, adds the column if needed and records the name, all in one transaction.
 */
#include <string>

#include "database/migrations/captured_tables.hpp"
#include "database/migrations/catalog.hpp"
#include "database/schema_probe.hpp"

namespace zendaro::db::migrations {

namespace {
constexpr std::string_view kTable = R"sql(
-- Clients of projects. The whole text can run again: a run cut short repeats it.
CREATE TABLE IF NOT EXISTS clients (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    name TEXT NOT NULL,
    contact_name TEXT,
    email TEXT,
    notes TEXT,
    default_rate REAL CHECK (default_rate IS NULL OR default_rate >= 0),
    status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'archived')),
    archived_at TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    synced INTEGER NOT NULL DEFAULT 0,
    sync_version INTEGER NOT NULL DEFAULT 1,
    FOREIGN KEY (user_id) REFERENCES user_profile(id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_clients_user_status ON clients(user_id, status);

INSERT OR IGNORE INTO sync_state (entity_type, last_pulled_at, updated_at) VALUES ('client', NULL, datetime('now'));

)sql";

std::string build() {
  using namespace captured;
  std::string text(kTable);
  // The triggers follow the table text because CREATE TRIGGER needs its table to exist. Each
  // generated trigger drops its namesake first, which keeps the text repeatable.
  text += coalescing_insert_trigger("sync_outbox_clients_insert", kClient);
  text += coalescing_update_trigger("sync_outbox_clients_update", kClient);
  text += delete_trigger("sync_delete_clients", kClient);
  return text;
}
}  // namespace

std::string_view m069_create_clients() {
  // The static string owns the text, so the returned view stays valid after the call.
  static const std::string text = build();
  return text;
}

// Always one transaction of its own and no log line: the text is re-runnable, and the
// projects column is added only when missing.
Status run_migration_069_clients(SqliteConnection& db, const Migration& migration) {
  auto applied = migration_already_applied(db, migration.name);
  if (!applied) return fail(applied.error());
  if (*applied) return {};

  auto transaction = Transaction::begin(db);
  if (!transaction) return fail(transaction.error());
  if (auto ran = db.exec(migration.text()); !ran) return ran;
  auto has_column = column_exists(db, "projects", "client_id");
  if (!has_column) return fail(has_column.error());
  // ADD COLUMN has no IF NOT EXISTS form in SQLite, so the probe is what makes this step
  // repeatable.
  if (!*has_column) {
    if (auto added = db.exec("ALTER TABLE projects ADD COLUMN client_id TEXT"); !added) return added;
  }
  // Recorded before the commit, so the name becomes durable together with the schema change it
  // stands for.
  if (auto recorded = record_migration_applied(db, migration.name); !recorded) return recorded;
  return transaction->commit();
}

}  // namespace zendaro::db::migrations
