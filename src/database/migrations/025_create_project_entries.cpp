/*
 * Creates the per-project totals table that later migrations fill and price.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m025_create_project_entries() {
  // UNIQUE on project_id lets an INSERT OR IGNORE skip projects that already have a row. The
  // counters start at 0, while a NULL revenue or effective_hourly means that no price applies.
  return R"sql(
-- All-time totals of each project, kept up to date by the tracking checkpoints.
CREATE TABLE IF NOT EXISTS project_entries (
    id TEXT PRIMARY KEY,
    project_id TEXT NOT NULL UNIQUE,
    duration INTEGER NOT NULL DEFAULT 0,
    productive_time INTEGER NOT NULL DEFAULT 0,
    idle_time INTEGER NOT NULL DEFAULT 0,
    break_time INTEGER NOT NULL DEFAULT 0,
    revenue REAL,
    effective_hourly REAL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    FOREIGN KEY (project_id) REFERENCES projects(id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_project_entries_project_id ON project_entries(project_id);
)sql";
}

}  // namespace zendaro::db::migrations
