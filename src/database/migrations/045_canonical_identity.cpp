/*
 * Creates a table limited to a single row by its CHECK on the primary key.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m045_canonical_identity() {
  // RESTRICT blocks deleting the profile in use while foreign keys are on, so the identity must
  // point elsewhere first.
  return R"sql(
-- The local identity of this installation: which profile is in use, this device's id and
-- the hosted account once linked. One row.
CREATE TABLE IF NOT EXISTS canonical_identity (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    profile_id TEXT NOT NULL,
    device_id TEXT NOT NULL,
    auth_user_id TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    FOREIGN KEY (profile_id) REFERENCES user_profile(id) ON DELETE RESTRICT
);
)sql";
}

}  // namespace zendaro::db::migrations
