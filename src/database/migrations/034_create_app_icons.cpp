/*
 * Creates the table that maps an owner's app name to an icon key, with sync bookkeeping.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m034_create_app_icons() {
  // UNIQUE allows one row per owner and app name, so a new icon has to update the existing row.
  // The name comparison is case-sensitive.
  return R"sql(
-- Which cached icon file belongs to an app, per owner.
CREATE TABLE IF NOT EXISTS app_icons (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    app_name TEXT NOT NULL,
    icon_key TEXT NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    synced INTEGER NOT NULL DEFAULT 0,
    sync_version INTEGER NOT NULL DEFAULT 1,
    UNIQUE (user_id, app_name),
    FOREIGN KEY (user_id) REFERENCES user_profile(id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_app_icons_user_id ON app_icons(user_id);
CREATE INDEX IF NOT EXISTS idx_app_icons_app_name ON app_icons(app_name);
CREATE INDEX IF NOT EXISTS idx_app_icons_icon_key ON app_icons(icon_key);
)sql";
}

}  // namespace zendaro::db::migrations
