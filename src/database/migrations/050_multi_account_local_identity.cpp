/*
 * Rebuilds two tables so that one installation can hold several profiles. Each is rebuilt the same
 * way: create a table with the new shape, copy the rows, drop the old table and rename the new
 * one. Identity goes first, because the progress copy finds its owner through the rebuilt table's
 * is_active column.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

// Every copied identity becomes active, so the one-active index can be built only if the old table
// held at most one row. With no identity at all, the join yields nothing and the old progress row
// is not carried over. A NULL auth_user_id stays NULL through trim, and the partial index lets
// many unlinked profiles coexist.
std::string_view m050_multi_account_local_identity() {
  return R"sql(
-- Several local profiles per installation: one identity row per profile, exactly one active;
-- the journey's progress is kept per owner.
CREATE TABLE canonical_identity_new (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    profile_id TEXT NOT NULL UNIQUE,
    device_id TEXT NOT NULL,
    auth_user_id TEXT,
    is_active INTEGER NOT NULL DEFAULT 0 CHECK (is_active IN (0, 1)),
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    FOREIGN KEY (profile_id) REFERENCES user_profile(id) ON DELETE RESTRICT
);

INSERT INTO canonical_identity_new (profile_id, device_id, auth_user_id, is_active, created_at, updated_at)
SELECT profile_id, device_id, trim(auth_user_id), 1, created_at, updated_at
FROM canonical_identity
ORDER BY id;

DROP TABLE canonical_identity;
ALTER TABLE canonical_identity_new RENAME TO canonical_identity;

CREATE UNIQUE INDEX IF NOT EXISTS idx_canonical_identity_one_active ON canonical_identity(is_active) WHERE is_active = 1;
CREATE UNIQUE INDEX IF NOT EXISTS idx_canonical_identity_profile ON canonical_identity(profile_id);
CREATE UNIQUE INDEX IF NOT EXISTS idx_canonical_identity_auth_user ON canonical_identity(auth_user_id)
    WHERE auth_user_id IS NOT NULL AND trim(auth_user_id) <> '';

CREATE TABLE onboarding_progress_new (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL UNIQUE,
    current_screen TEXT,
    completed INTEGER NOT NULL DEFAULT 0,
    started_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    FOREIGN KEY (user_id) REFERENCES user_profile(id) ON DELETE CASCADE
);

-- The one global row belonged to whoever was using the app: the active profile.
INSERT INTO onboarding_progress_new (id, user_id, current_screen, completed, started_at, updated_at)
SELECT lower(hex(randomblob(16))), ci.profile_id, op.current_screen, op.completed, op.started_at, op.updated_at
FROM onboarding_progress op
JOIN canonical_identity ci ON ci.is_active = 1;

DROP TABLE onboarding_progress;
ALTER TABLE onboarding_progress_new RENAME TO onboarding_progress;
CREATE INDEX IF NOT EXISTS idx_onboarding_progress_user ON onboarding_progress(user_id);
)sql";
}

}  // namespace zendaro::db::migrations
