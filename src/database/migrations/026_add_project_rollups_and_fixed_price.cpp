/*
 * Adds the rollup columns to time_entries and rebuilds projects with fixed_price and a wider
 * status check. The SQL makes the whole change and records its name in one transaction. The run
 * function looks at the schema first, and either writes the missing record or hands the text to
 * the catalog runner.
 */
#include "database/migrations/catalog.hpp"
#include "database/schema_probe.hpp"

namespace zendaro::db::migrations {

std::string_view m026_add_project_rollups_and_fixed_price() {
  // Old rows are copied by column name, with budget landing in fixed_price, before the old table
  // is dropped and the new one takes its name. The indexes go with the old table, so they are
  // created again after the rename.
  return R"sql(
-- Sessions remember which part of them is already counted in their project's totals, and
-- projects get a fixed price (the old budget) and a 'completed' status. The status CHECK can
-- only change by rebuilding the table, with foreign keys off so dropping the old table runs
-- no cascade into sessions and totals.
PRAGMA foreign_keys = OFF;
BEGIN TRANSACTION;

ALTER TABLE time_entries ADD COLUMN rollup_duration INTEGER DEFAULT 0;
ALTER TABLE time_entries ADD COLUMN rollup_productive_time INTEGER DEFAULT 0;
ALTER TABLE time_entries ADD COLUMN rollup_idle_time INTEGER DEFAULT 0;
ALTER TABLE time_entries ADD COLUMN rollup_break_time INTEGER DEFAULT 0;

CREATE TABLE projects_new (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    name TEXT NOT NULL,
    color TEXT NOT NULL DEFAULT '#C77D4C',
    description TEXT,
    icon TEXT,
    billing_method TEXT DEFAULT 'none' CHECK (billing_method IN ('hourly', 'fixed', 'none')),
    hourly_rate REAL CHECK (hourly_rate IS NULL OR hourly_rate >= 0),
    fixed_price REAL CHECK (fixed_price IS NULL OR fixed_price >= 0),
    status TEXT DEFAULT 'active' CHECK (status IN ('active', 'archived', 'system', 'completed')),
    archived_at TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    synced INTEGER DEFAULT 0,
    sync_version INTEGER DEFAULT 1,
    FOREIGN KEY (user_id) REFERENCES user_profile(id) ON DELETE CASCADE
);

INSERT INTO projects_new (
    id, user_id, name, color, description, icon, billing_method, hourly_rate, fixed_price,
    status, archived_at, created_at, updated_at, synced, sync_version)
SELECT id, user_id, name, color, description, icon, billing_method, hourly_rate, budget,
       status, archived_at, created_at, updated_at, synced, sync_version
FROM projects;

DROP TABLE projects;
ALTER TABLE projects_new RENAME TO projects;

CREATE INDEX IF NOT EXISTS idx_projects_user_id ON projects(user_id);
CREATE INDEX IF NOT EXISTS idx_projects_status ON projects(status);
CREATE INDEX IF NOT EXISTS idx_projects_synced ON projects(synced);

INSERT OR IGNORE INTO migrations (name, applied_at)
VALUES ('026_add_project_rollups_and_fixed_price', datetime('now'));
COMMIT;
PRAGMA foreign_keys = ON;
)sql";
}

// An older build recorded this text's name only after its COMMIT, so a crash in between left
// the change in place without its name, and running the text again would fail for good.
// `time_entries` already has `rollup_duration`: only the record is missing.
Status run_migration_026_add_project_rollups_and_fixed_price(SqliteConnection& db, const Migration& migration) {
  auto applied = migration_already_applied(db, migration.name);
  // The result holds either an error or a yes/no answer: !applied means the lookup failed, while
  // !*applied means the name is not recorded.
  if (!applied) return fail(applied.error());
  if (!*applied) {
    // The column was added in the same transaction as the projects rebuild, so its presence shows
    // that both were committed.
    auto done = column_exists(db, "time_entries", "rollup_duration");
    if (!done) return fail(done.error());
    if (*done) return finalize_migration_record(db, migration.name);
  }
  // Reached when the name is already recorded or when the column is still missing.
  return run_catalog_text(db, migration);
}

}  // namespace zendaro::db::migrations
