/*
 * Creates the table that maps an owner's app name to a category, with sync bookkeeping.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m038_create_app_category_map() {
  // UNIQUE allows one category per owner and app, so a changed choice must update the row.
  // Deleting the profile removes its mappings while foreign keys are on.
  return R"sql(
-- The category an owner gives an app.
CREATE TABLE IF NOT EXISTS app_category_map (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    app_name TEXT NOT NULL,
    category TEXT NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    synced INTEGER NOT NULL DEFAULT 0,
    sync_version INTEGER NOT NULL DEFAULT 1,
    UNIQUE (user_id, app_name),
    FOREIGN KEY (user_id) REFERENCES user_profile(id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_app_category_map_user_id ON app_category_map(user_id);
CREATE INDEX IF NOT EXISTS idx_app_category_map_app_name ON app_category_map(app_name);
)sql";
}

}  // namespace zendaro::db::migrations
