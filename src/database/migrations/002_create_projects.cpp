#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m002_create_projects() {
  return R"sql(
-- Projects with the first billing fields: an hourly rate and a budget.
CREATE TABLE IF NOT EXISTS projects (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    name TEXT NOT NULL,
    color TEXT NOT NULL DEFAULT '#C77D4C',
    description TEXT,
    icon TEXT,
    billing_method TEXT DEFAULT 'none' CHECK (billing_method IN ('hourly', 'fixed', 'none')),
    hourly_rate REAL CHECK (hourly_rate IS NULL OR hourly_rate >= 0),
    budget REAL CHECK (budget IS NULL OR budget >= 0),
    status TEXT DEFAULT 'active' CHECK (status IN ('active', 'archived', 'system')),
    archived_at TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    synced INTEGER DEFAULT 0,
    sync_version INTEGER DEFAULT 1,
    FOREIGN KEY (user_id) REFERENCES user_profile(id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_projects_user_id ON projects(user_id);
CREATE INDEX IF NOT EXISTS idx_projects_status ON projects(status);
CREATE INDEX IF NOT EXISTS idx_projects_synced ON projects(synced);
)sql";
}

}  // namespace zendaro::db::migrations
