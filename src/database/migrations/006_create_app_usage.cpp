/*
 * Supplies the SQL that creates app_usage and its two lookup indexes.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m006_create_app_usage() {
  // No foreign key ties these rows to a user or session, so deleting either leaves them in place;
  // time_entry_id may stay NULL.
  return R"sql(
-- First per-application usage table; app_entries replaces it.
CREATE TABLE IF NOT EXISTS app_usage (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    time_entry_id TEXT,
    app_name TEXT NOT NULL,
    window_title TEXT,
    start_time TEXT NOT NULL,
    end_time TEXT,
    duration INTEGER DEFAULT 0,
    created_at TEXT NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_app_usage_user_id ON app_usage(user_id);
CREATE INDEX IF NOT EXISTS idx_app_usage_time_entry_id ON app_usage(time_entry_id);
)sql";
}

}  // namespace zendaro::db::migrations
