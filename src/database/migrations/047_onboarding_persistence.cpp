#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m047_onboarding_persistence() {
  return R"sql(
-- Where the first-run journey stopped, its answers and the privacy consents.
CREATE TABLE IF NOT EXISTS onboarding_progress (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    current_screen TEXT,
    completed INTEGER NOT NULL DEFAULT 0,
    started_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS onboarding_responses_local (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    question_key TEXT NOT NULL,
    response_value TEXT NOT NULL,
    onboarding_version TEXT NOT NULL DEFAULT 'v1',
    answered_at TEXT NOT NULL,
    synced INTEGER NOT NULL DEFAULT 0,
    UNIQUE (user_id, question_key, onboarding_version),
    FOREIGN KEY (user_id) REFERENCES user_profile(id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_onboarding_responses_local_user ON onboarding_responses_local(user_id);

CREATE TABLE IF NOT EXISTS privacy_consents_local (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    policy_version TEXT NOT NULL,
    accepted_at TEXT NOT NULL,
    consent_text_hash TEXT NOT NULL,
    synced INTEGER NOT NULL DEFAULT 0,
    UNIQUE (user_id, policy_version),
    FOREIGN KEY (user_id) REFERENCES user_profile(id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_privacy_consents_local_user ON privacy_consents_local(user_id);
)sql";
}

}  // namespace zendaro::db::migrations
