/*
 * Gives tasks a schedule and a status, and marks finished ones done. The text supplies the SQL;
 * the runner decides from the recorded name and the schema whether that SQL still has to run.
 */
#include "database/migrations/catalog.hpp"
#include "database/schema_probe.hpp"

namespace zendaro::db::migrations {

std::string_view m067_task_schedule() {
  return R"sql(
-- Tasks get a day, an optional time slot, a status and an order inside their list.
ALTER TABLE tasks ADD COLUMN planned_date TEXT;
ALTER TABLE tasks ADD COLUMN start_time TEXT;
ALTER TABLE tasks ADD COLUMN end_time TEXT;
ALTER TABLE tasks ADD COLUMN status TEXT NOT NULL DEFAULT 'todo';
ALTER TABLE tasks ADD COLUMN position INTEGER NOT NULL DEFAULT 0;
UPDATE tasks SET status = 'done' WHERE done_at IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_tasks_user_day ON tasks(user_id, planned_date);
)sql";
}

// Returns silently once recorded; columns present without the name only need the record.
Status run_migration_067_task_schedule(SqliteConnection& db, const Migration& migration) {
  auto applied = migration_already_applied(db, migration.name);
  if (!applied) return fail(applied.error());
  if (*applied) return {};
  // SQLite's ADD COLUMN fails on a column that exists, so a file that already has planned_date
  // must not run the text again.
  auto has_column = column_exists(db, "tasks", "planned_date");
  if (!has_column) return fail(has_column.error());
  if (*has_column) return record_migration_applied(db, migration.name);
  return run_catalog_text(db, migration);
}

}  // namespace zendaro::db::migrations
