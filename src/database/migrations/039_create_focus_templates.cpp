#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m039_create_focus_templates() {
  return R"sql(
-- Focus-session templates, filled from the owner's cloud account.
CREATE TABLE IF NOT EXISTS focus_templates (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    name TEXT NOT NULL,
    template_type TEXT NOT NULL,
    work_minutes REAL,
    break_minutes REAL,
    description TEXT,
    short_label TEXT,
    color TEXT,
    is_default INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    synced INTEGER NOT NULL DEFAULT 0,
    sync_version INTEGER NOT NULL DEFAULT 1,
    FOREIGN KEY (user_id) REFERENCES user_profile(id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_focus_templates_user_id ON focus_templates(user_id);
CREATE INDEX IF NOT EXISTS idx_focus_templates_name ON focus_templates(name);
)sql";
}

}  // namespace zendaro::db::migrations
