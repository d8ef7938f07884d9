/*
 * Stores what a user leaves behind while going through onboarding: the screen reached, the answers
 * given and the privacy agreement. Each function binds its arguments to one of the fixed SQL texts
 * below by position, so argument order must follow the ?N numbers. Writes go through `ran`, which
 * keeps only success or error; reads step the statement themselves and tell a storage failure from
 * a missing row. Consent lives in two places, a row per version and a JSON copy on the profile,
 * and has_consent accepts either. No statement here starts a transaction, so writes that belong
 * together are the caller's to group.
 */
#include "repositories/onboarding_repository.hpp"

#include "repositories/bound_statement.hpp"

namespace zendaro::onboarding_repository {

namespace {

// ?5 fills both timestamps on the first insert. With a first call at T1 and a second at T2 the row
// ends with started_at T1 and updated_at T2, because the conflict branch leaves started_at out.
// The conflict target needs a unique index on user_id, or SQLite refuses the statement.
constexpr std::string_view kUpsertProgress =
    "INSERT INTO onboarding_progress (id, user_id, current_screen, completed, started_at, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?5) "
    "ON CONFLICT(user_id) DO UPDATE SET current_screen = excluded.current_screen, "
    "completed = excluded.completed, updated_at = excluded.updated_at";
constexpr std::string_view kFindProgress =
    "SELECT current_screen, completed FROM onboarding_progress WHERE user_id = ?1";
constexpr std::string_view kDeleteProgress = "DELETE FROM onboarding_progress WHERE user_id = ?1";

// The version is fixed to 'v1' in the text, so answering the same question again always meets the
// earlier 'v1' row and replaces its value. Setting synced back to 0 matters on that path: the row
// may have been marked as synced with the old answer.
constexpr std::string_view kUpsertResponse =
    "INSERT INTO onboarding_responses_local "
    "(id, user_id, question_key, response_value, onboarding_version, answered_at, synced) "
    "VALUES (?1, ?2, ?3, ?4, 'v1', ?5, 0) "
    "ON CONFLICT(user_id, question_key, onboarding_version) DO UPDATE SET "
    "response_value = excluded.response_value, answered_at = excluded.answered_at, synced = 0";
// answered_at is the only sort key, so answers with an equal stamp come in no fixed order.
constexpr std::string_view kResponses =
    "SELECT question_key, response_value, answered_at FROM onboarding_responses_local "
    "WHERE user_id = ?1 ORDER BY answered_at ASC";
// Counts rows over all versions, so a question answered under two versions counts twice.
constexpr std::string_view kCountResponses = "SELECT COUNT(*) FROM onboarding_responses_local WHERE user_id = ?1";
constexpr std::string_view kDeleteResponses = "DELETE FROM onboarding_responses_local WHERE user_id = ?1";

constexpr std::string_view kDeleteConsents = "DELETE FROM privacy_consents_local WHERE user_id = ?1";
// json_valid first: text that is not JSON never matches (and json_extract would fail on it).
constexpr std::string_view kHasConsent =
    "SELECT EXISTS (SELECT 1 FROM user_profile WHERE id = ?1 AND json_valid(privacy_consent_data) "
    "AND json_type(privacy_consent_data) = 'object' "
    "AND json_extract(privacy_consent_data, '$.policy_version') = ?2) "
    "OR EXISTS (SELECT 1 FROM privacy_consents_local WHERE user_id = ?1 AND policy_version = ?2)";

// Agreeing again to the same version refreshes the time and the text hash in place; another
// version gets a row of its own, so earlier agreements stay on record.
constexpr std::string_view kUpsertConsent =
    "INSERT INTO privacy_consents_local (id, user_id, policy_version, accepted_at, consent_text_hash, synced) "
    "VALUES (?1, ?2, ?3, ?4, ?5, 0) "
    "ON CONFLICT(user_id, policy_version) DO UPDATE SET accepted_at = excluded.accepted_at, "
    "consent_text_hash = excluded.consent_text_hash, synced = 0";
// COALESCE is needed because NULL + 1 is NULL in SQL: a profile with no sync_version goes to 1,
// one at 4 goes to 5.
constexpr std::string_view kSetProfileConsent =
    "UPDATE user_profile SET privacy_consent_data = ?2, updated_at = ?3, synced = 0, "
    "sync_version = COALESCE(sync_version, 0) + 1 WHERE id = ?1";

constexpr std::string_view kMarkProfile =
    "UPDATE user_profile SET onboarding_completed = 1, onboarding_step = 'tracking', updated_at = ?2 WHERE id = ?1";
// The empty object is still valid JSON but has no policy_version, so the profile half of
// kHasConsent stops matching after a reset.
constexpr std::string_view kResetProfile =
    "UPDATE user_profile SET onboarding_completed = 0, onboarding_step = NULL, privacy_consent_data = '{}', "
    "updated_at = ?2 WHERE id = ?1";

// Turns a changed-row count into a plain Status. An update or delete that matches no row is
// therefore a success, and callers cannot tell it from one that changed something.
Status ran(Result<std::int64_t> changed) {
  if (!changed) return fail(changed.error());
  return {};
}

}  // namespace

Status upsert_progress(db::SqliteConnection& connection, const std::string& id, const std::string& owner,
                       const std::string& screen, int completed, const std::string& now) {
  return ran(run_bound(connection, kUpsertProgress, id, owner, screen, completed, now));
}

Result<std::optional<ProgressRow>> find_progress(db::SqliteConnection& connection, const std::string& owner) {
  auto statement = prepare_bound(connection, kFindProgress, owner);
  if (!statement) return fail(statement.error());
  auto row = statement->step();
  if (!row) return fail(row.error());
  // No row is a normal answer, not an error: the owner has no stored progress.
  if (!*row) return std::optional<ProgressRow>{};
  ProgressRow out;
  out.current_screen = statement->text(0);
  // Only an INTEGER cell counts: a REAL or a text stays not complete.
  const SqlCell completed = statement->cell(1);
  if (auto stored = std::get_if<std::int64_t>(&completed)) out.completed = *stored;
  return std::optional<ProgressRow>{std::move(out)};
}

Status delete_progress(db::SqliteConnection& connection, const std::string& owner) {
  return ran(run_bound(connection, kDeleteProgress, owner));
}

Status upsert_response(db::SqliteConnection& connection, const std::string& id, const std::string& owner,
                       const std::string& key, const std::string& value_json, const std::string& now) {
  return ran(run_bound(connection, kUpsertResponse, id, owner, key, value_json, now));
}

Result<std::vector<ResponseRow>> responses(db::SqliteConnection& connection, const std::string& owner) {
  auto statement = prepare_bound(connection, kResponses, owner);
  if (!statement) return fail(statement.error());
  return collect_rows<ResponseRow>(*statement, [](const db::Statement& row) -> Result<ResponseRow> {
    // A cell without text becomes an empty string, so a NULL answer and an empty one look the same
    // to the caller.
    return ResponseRow{row.text(0).value_or(""), row.text(1).value_or(""), row.text(2).value_or("")};
  });
}

Result<std::int64_t> count_responses(db::SqliteConnection& connection, const std::string& owner) {
  auto statement = prepare_bound(connection, kCountResponses, owner);
  if (!statement) return fail(statement.error());
  auto row = statement->step();
  if (!row) return fail(row.error());
  // COUNT(*) without GROUP BY yields one row even for an owner with no answers; the 0 is only a
  // fallback.
  return *row ? statement->int64(0) : 0;
}

Status delete_responses(db::SqliteConnection& connection, const std::string& owner) {
  return ran(run_bound(connection, kDeleteResponses, owner));
}

// Removes the agreements to all versions but not the JSON on the profile, so has_consent can stay
// true until reset_profile_onboarding clears that too.
Status delete_consents(db::SqliteConnection& connection, const std::string& owner) {
  return ran(run_bound(connection, kDeleteConsents, owner));
}

Result<bool> has_consent(db::SqliteConnection& connection, const std::string& owner, const std::string& version) {
  auto statement = prepare_bound(connection, kHasConsent, owner, version);
  if (!statement) return fail(statement.error());
  auto row = statement->step();
  if (!row) return fail(row.error());
  // The query yields a single 0 or 1, so the value decides, not the presence of a row.
  return *row && statement->int64(0) != 0;
}

Status upsert_consent(db::SqliteConnection& connection, const std::string& id, const std::string& owner,
                      const std::string& version, const std::string& accepted_at, const std::string& text_hash) {
  return ran(run_bound(connection, kUpsertConsent, id, owner, version, accepted_at, text_hash));
}

Status set_profile_consent(db::SqliteConnection& connection, const std::string& owner, const std::string& data_json,
                           const std::string& now) {
  return ran(run_bound(connection, kSetProfileConsent, owner, data_json, now));
}

Status mark_profile_complete(db::SqliteConnection& connection, const std::string& owner, const std::string& now) {
  return ran(run_bound(connection, kMarkProfile, owner, now));
}

// Touches only the profile row. Progress, answers and consent rows have their own delete
// functions, and a full restart needs those as well.
Status reset_profile_onboarding(db::SqliteConnection& connection, const std::string& owner, const std::string& now) {
  return ran(run_bound(connection, kResetProfile, owner, now));
}

}  // namespace zendaro::onboarding_repository
