/*
 * Rebuilds projects so that one rate column replaces hourly_rate and fixed_price. The text does
 * this in a single transaction that also records its name, and the run function first checks
 * whether a store has the new column without the record.
 */
#include "database/migrations/catalog.hpp"
#include "database/schema_probe.hpp"

namespace zendaro::db::migrations {

std::string_view m029_rebuild_projects_rate() {
  // The CASE keeps the price that matches the billing method: a fixed project with hourly_rate 50
  // and fixed_price 900 gets rate 900, and the 50 is lost. A method of 'none' or NULL gives a NULL
  // rate. The indexes are created after the old table is gone; earlier, IF NOT EXISTS would find
  // their names still taken and skip them.
  return R"sql(
-- One rate per project: the hourly rate for 'hourly', the fixed fee for 'fixed', else none.
-- Rebuilt with foreign keys off so dropping the old table runs no cascade.
PRAGMA foreign_keys = OFF;
BEGIN TRANSACTION;

CREATE TABLE projects_new (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    name TEXT NOT NULL,
    color TEXT NOT NULL DEFAULT '#C77D4C',
    description TEXT,
    icon TEXT,
    billing_method TEXT DEFAULT 'none' CHECK (billing_method IN ('hourly', 'fixed', 'none')),
    rate REAL CHECK (rate IS NULL OR rate >= 0),
    status TEXT DEFAULT 'active' CHECK (status IN ('active', 'archived', 'system', 'completed')),
    archived_at TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    synced INTEGER DEFAULT 0,
    sync_version INTEGER DEFAULT 1,
    FOREIGN KEY (user_id) REFERENCES user_profile(id) ON DELETE CASCADE
);

INSERT INTO projects_new (
    id, user_id, name, color, description, icon, billing_method, rate, status, archived_at,
    created_at, updated_at, synced, sync_version)
SELECT id, user_id, name, color, description, icon, billing_method,
       CASE billing_method WHEN 'hourly' THEN hourly_rate WHEN 'fixed' THEN fixed_price ELSE NULL END,
       status, archived_at, created_at, updated_at, synced, sync_version
FROM projects;

DROP TABLE projects;
ALTER TABLE projects_new RENAME TO projects;

CREATE INDEX IF NOT EXISTS idx_projects_user_id ON projects(user_id);
CREATE INDEX IF NOT EXISTS idx_projects_status ON projects(status);
CREATE INDEX IF NOT EXISTS idx_projects_synced ON projects(synced);

INSERT OR IGNORE INTO migrations (name, applied_at) VALUES ('029_rebuild_projects_rate', datetime('now'));
COMMIT;
PRAGMA foreign_keys = ON;
)sql";
}

// An older build recorded this text's name only after its COMMIT, so a crash in between left
// the change in place without its name, and running the text again would fail for good.
// `projects` already has `rate`: only the record is missing.
Status run_migration_029_rebuild_projects_rate(SqliteConnection& db, const Migration& migration) {
  auto applied = migration_already_applied(db, migration.name);
  if (!applied) return fail(applied.error());
  if (!*applied) {
    // A second run of the text would fail in its SELECT, because hourly_rate and fixed_price are
    // gone once rate exists.
    auto done = column_exists(db, "projects", "rate");
    if (!done) return fail(done.error());
    // Writes the name alone and leaves the rebuilt table as it is.
    if (*done) return finalize_migration_record(db, migration.name);
  }
  return run_catalog_text(db, migration);
}

}  // namespace zendaro::db::migrations
