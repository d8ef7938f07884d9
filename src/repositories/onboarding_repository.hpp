#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/sqlite.hpp"
#include "errors/error.hpp"

namespace zendaro::onboarding_repository {

struct ProgressRow {
  std::optional<std::string> current_screen;
  std::optional<std::int64_t> completed;
};

struct ResponseRow {
  std::string question_key;
  std::string response_value;
  std::string answered_at;
};

// Inserts the owner's progress row, or on the owner's existing row sets screen, completed and
// updated_at; the row's id and started_at stay.
Status upsert_progress(db::SqliteConnection& connection, const std::string& id, const std::string& owner,
                       const std::string& screen, int completed, const std::string& now);
Result<std::optional<ProgressRow>> find_progress(db::SqliteConnection& connection, const std::string& owner);
Status delete_progress(db::SqliteConnection& connection, const std::string& owner);

// One answer per (owner, key, version); an update keeps the row's id and clears `synced`.
Status upsert_response(db::SqliteConnection& connection, const std::string& id, const std::string& owner,
                       const std::string& key, const std::string& value_json, const std::string& now);
// Every answer of the owner, all versions, oldest answered_at first.
Result<std::vector<ResponseRow>> responses(db::SqliteConnection& connection, const std::string& owner);
Result<std::int64_t> count_responses(db::SqliteConnection& connection, const std::string& owner);
Status delete_responses(db::SqliteConnection& connection, const std::string& owner);

Status delete_consents(db::SqliteConnection& connection, const std::string& owner);
// A consent row of that version, or the profile's latest agreement naming it.
Result<bool> has_consent(db::SqliteConnection& connection, const std::string& owner, const std::string& version);

// One agreement per (owner, version); a later agreement to the same version keeps the row's id.
Status upsert_consent(db::SqliteConnection& connection, const std::string& id, const std::string& owner,
                      const std::string& version, const std::string& accepted_at, const std::string& text_hash);
// The profile's latest agreement, queued for upload (synced 0, sync_version one up).
Status set_profile_consent(db::SqliteConnection& connection, const std::string& owner, const std::string& data_json,
                           const std::string& now);

Status mark_profile_complete(db::SqliteConnection& connection, const std::string& owner, const std::string& now);
Status reset_profile_onboarding(db::SqliteConnection& connection, const std::string& owner, const std::string& now);

}  // namespace zendaro::onboarding_repository
