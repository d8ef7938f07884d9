/*
 * Turns account data from a cloud pull into SQLite reads and writes on the profile, response and
 * consent tables. The fixed statements go through bound, which takes a cached statement and binds
 * its parameters by position, or through run, which also executes it. update_profile instead
 * builds its text from the columns it is given. Readers step once and answer a missing row with an
 * empty optional, so an error always means the query itself failed. The writes all set synced = 1.
 * No function opens a transaction, so a caller that needs several of them to land together must
 * hold one.
 */
#include "repositories/cloud_profile_apply_repository.hpp"

#include <utility>

namespace zendaro::cloud_profile_apply_repository {

namespace {

constexpr std::string_view kProfileStamp = "SELECT updated_at, synced FROM user_profile WHERE id = ?1";
// Nine parameters fill eleven columns: ?1 is both id and auth_user_id, ?9 both created_at and
// updated_at. DO NOTHING covers a duplicate id only; a clash on another unique column would still
// fail.
constexpr std::string_view kInsertProfile =
    "INSERT INTO user_profile (id, auth_user_id, display_name, email, avatar_url, onboarding_completed, "
    "onboarding_step, work_schedule, privacy_consent_data, timezone, daily_goal_hours, created_at, updated_at, "
    "synced, sync_version) VALUES (?1, ?1, ?2, ?3, ?4, 0, NULL, ?5, ?6, ?7, ?8, ?9, ?9, 1, 1) "
    "ON CONFLICT(id) DO NOTHING";
constexpr std::string_view kResponseId =
    "SELECT id FROM onboarding_responses_local WHERE user_id = ?1 AND question_key = ?2 AND onboarding_version = ?3";
// The conflict target needs a unique index on exactly these three columns, or SQLite refuses to
// prepare the statement.
constexpr std::string_view kUpsertResponse =
    "INSERT INTO onboarding_responses_local (id, user_id, question_key, response_value, onboarding_version, "
    "answered_at, synced) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1) "
    "ON CONFLICT(user_id, question_key, onboarding_version) DO UPDATE SET id = excluded.id, "
    "response_value = excluded.response_value, answered_at = excluded.answered_at, synced = 1";
constexpr std::string_view kUpsertConsent =
    "INSERT INTO privacy_consents_local (id, user_id, policy_version, accepted_at, consent_text_hash, synced) "
    "VALUES (?1, ?2, ?3, ?4, ?5, 1) "
    "ON CONFLICT(user_id, policy_version) DO UPDATE SET id = excluded.id, accepted_at = excluded.accepted_at, "
    "consent_text_hash = excluded.consent_text_hash, synced = 1";
constexpr std::string_view kOnboardingCompleted = "SELECT onboarding_completed FROM user_profile WHERE id = ?1";
constexpr std::string_view kMarkComplete =
    "UPDATE user_profile SET onboarding_completed = 1, onboarding_step = 'tracking', synced = 1 WHERE id = ?1";

// Values go to ?1, ?2, ... in argument order, so the order at the call must follow the numbering
// in the SQL. The statement comes back bound but not yet stepped.
template <class... Values>
Result<db::Statement> bound(db::SqliteConnection& connection, std::string_view sql, const Values&... values) {
  auto statement = connection.cached(sql);
  if (!statement) return fail(statement.error());
  int index = 0;
  // The comma fold runs left to right, and a failed bind makes the rest skip. With three values
  // and a failure on the second, index stops at 2, the third is never bound and the second's error
  // is returned.
  Status ok;
  ((ok = ok ? statement->bind(++index, values) : ok), ...);
  if (!ok) return fail(ok.error());
  return std::move(*statement);
}

template <class... Values>
Status run(db::SqliteConnection& connection, std::string_view sql, const Values&... values) {
  auto statement = bound(connection, sql, values...);
  if (!statement) return fail(statement.error());
  return statement->run();
}

}  // namespace

Result<std::optional<ProfileStamp>> profile_stamp(db::SqliteConnection& connection, std::string_view id) {
  auto statement = bound(connection, kProfileStamp, id);
  if (!statement) return fail(statement.error());
  auto row = statement->step();
  if (!row) return fail(row.error());
  if (!*row) return std::optional<ProfileStamp>{};
  ProfileStamp out;
  out.updated_at = statement->text(0);
  // The null check keeps a NULL synced apart from a stored 0: the field stays empty.
  if (!statement->is_null(1)) out.synced = statement->int64(1);
  return std::optional<ProfileStamp>(std::move(out));
}

Status insert_profile_if_missing(db::SqliteConnection& connection, const ProfileInsert& row) {
  return run(connection, kInsertProfile, row.id, row.display_name, row.email, row.avatar_url, row.work_schedule,
             row.privacy_consent_data, row.timezone, row.daily_goal_hours, row.stamp);
}

Status update_profile(db::SqliteConnection& connection, std::string_view owner,
                      std::span<const ProfileAssignment> assignments) {
  // SQLite numbers bare ? marks from left to right, so the binds below must follow the text. With
  // two assignments the owner is 1, the values are 2 and 3, and the owner again is 4. With none,
  // the statement is still valid and sets just the two fixed columns.
  std::string sql = "UPDATE user_profile SET auth_user_id = ?, synced = 1";
  for (const auto& assignment : assignments) {
    sql += ", ";
    sql += assignment.column;
    sql += " = ?";
  }
  sql += " WHERE id = ?";
  // The text differs with the columns present: prepared for this row, not kept in the cache.
  auto statement = connection.prepare(sql);
  if (!statement) return fail(statement.error());
  int index = 1;
  if (auto ok = statement->bind(index++, owner); !ok) return ok;
  for (const auto& assignment : assignments) {
    // The visit picks the bind for the type the variant holds. There is no null alternative, so an
    // assignment can't clear a column to NULL.
    auto ok = std::visit([&](const auto& value) { return statement->bind(index, value); }, assignment.value);
    if (!ok) return ok;
    ++index;
  }
  if (auto ok = statement->bind(index, owner); !ok) return ok;
  return statement->run();
}

Result<std::optional<std::string>> response_id(db::SqliteConnection& connection, std::string_view owner,
                                               std::string_view question_key, std::string_view version) {
  auto statement = bound(connection, kResponseId, owner, question_key, version);
  if (!statement) return fail(statement.error());
  auto row = statement->step();
  if (!row) return fail(row.error());
  if (!*row) return std::optional<std::string>{};
  return statement->text(0);
}

Status upsert_response(db::SqliteConnection& connection, const ResponseUpsert& row) {
  // All six fields are strings, so a swapped pair would compile and land in the wrong column.
  return run(connection, kUpsertResponse, row.id, row.user_id, row.question_key, row.response_value,
             row.onboarding_version, row.answered_at);
}

Status upsert_consent(db::SqliteConnection& connection, const ConsentUpsert& row) {
  return run(connection, kUpsertConsent, row.id, row.user_id, row.policy_version, row.accepted_at,
             row.consent_text_hash);
}

Result<std::optional<std::int64_t>> profile_onboarding_completed(db::SqliteConnection& connection,
                                                                 std::string_view owner) {
  auto statement = bound(connection, kOnboardingCompleted, owner);
  if (!statement) return fail(statement.error());
  auto row = statement->step();
  if (!row) return fail(row.error());
  // A missing row and a NULL flag both give an empty answer; 0 is returned only when it is stored.
  if (!*row || statement->is_null(0)) return std::optional<std::int64_t>{};
  return std::optional<std::int64_t>(statement->int64(0));
}

Status mark_profile_onboarding_complete(db::SqliteConnection& connection, std::string_view owner) {
  return run(connection, kMarkComplete, owner);
}

}  // namespace zendaro::cloud_profile_apply_repository
