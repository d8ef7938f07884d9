/*
 * Writes pulled account rows into the local database, refusing a row whose owner field differs
 * from the given owner before anything is written. A profile row must also pass a timestamp
 * comparison; it is then inserted with defaults if missing and updated with just the values the
 * pull supplies, while answers and consents go straight to an upsert. Each successful apply ends
 * by clearing the open events queued for the same entity. Once a batch is through, a separate step
 * decides whether onboarding is complete. The functions open no transaction themselves, so an
 * error can be returned after earlier statements have run.
 */
#include "services/cloud_profile_apply.hpp"

#include <fmt/format.h>

#include <vector>

#include "repositories/cloud_apply_repository.hpp"
#include "repositories/cloud_profile_apply_repository.hpp"
#include "repositories/onboarding_repository.hpp"
#include "services/cloud_apply.hpp"
#include "services/cloud_merge.hpp"
#include "services/cloud_values.hpp"
#include "util/ids.hpp"
#include "util/json_fields.hpp"
#include "util/log.hpp"

namespace zendaro::cloud_profile_apply {

namespace repo = cloud_profile_apply_repository;
namespace values = cloud_values;
using nlohmann::json;

namespace {

constexpr std::string_view kProfileTable = "user_profile";
// A flag value the flag rule cannot read: bool_int_field answers its fallback for it.
constexpr std::int64_t kNoFlag = -1;

// Compares text as string_field reads it: a padded " u1 " matches owner "u1", but a different
// letter case does not. A missing, null or blank owner is refused as a missing field, a different
// one as a mismatch naming both values.
Status validate_owner(const json& row, std::string_view key, const std::string& owner) {
  auto value = values::string_field(row, key);
  if (!value) return refuse(fmt::format(fmt::runtime(values::kMissingField), key));
  if (*value != owner) return refuse(fmt::format(fmt::runtime(cloud_apply::kOwnerMismatch), key, owner, *value));
  return {};
}

bool holds_value(const json& object, std::string_view key) {
  const json* value = json_fields::find(object, key);
  return value && !value->is_null();
}

// The object the settings-backed lookup takes `key` from, so the value rules (which read a key
// of an object) read the chosen value and nothing else.
const json* source(const json& row, const json* settings, std::string_view key) {
  // The test is whether a value is there, not whether it can be read. With theme "" in the row and
  // "dark" in the settings, the row is chosen, string_field finds nothing in it, and the theme
  // column stays untouched.
  if (holds_value(row, key)) return &row;
  if (settings && holds_value(*settings, key)) return settings;
  return nullptr;
}

std::optional<std::string> setting_string(const json& row, const json* settings, std::string_view key) {
  const json* from = source(row, settings, key);
  return from ? values::string_field(*from, key) : std::nullopt;
}

// Absence is answered here, before json_text_field runs, because that rule would hand back "{}"
// and the update would then replace a stored document with an empty object.
std::optional<std::string> setting_json_text(const json& row, const json* settings, std::string_view key) {
  const json* from = source(row, settings, key);
  if (!from) return std::nullopt;
  return values::json_text_field(*from, key, "{}");
}

std::optional<double> setting_f64(const json& row, const json* settings, std::string_view key) {
  const json* from = source(row, settings, key);
  return from ? values::optional_f64_field(*from, key) : std::nullopt;
}

// bool_int_field answers only 0, 1 or its fallback, so -1 cannot be mistaken for a real flag. A
// text such as "maybe" therefore leaves the column as it is instead of switching it off.
std::optional<std::int64_t> setting_flag(const json& row, const json* settings, std::string_view key) {
  const json* from = source(row, settings, key);
  if (!from) return std::nullopt;
  const std::int64_t flag = values::bool_int_field(*from, key, kNoFlag);
  if (flag == kNoFlag) return std::nullopt;
  return flag;
}

std::optional<std::int64_t> setting_i64(const json& row, const json* settings, std::string_view key) {
  const json* from = source(row, settings, key);
  return from ? values::optional_i64_field(*from, key) : std::nullopt;
}

// Adds the column's assignment when its value is present.
template <class T>
void push_update_value(std::vector<repo::ProfileAssignment>& assignments, std::string_view column,
                       std::optional<T> value) {
  // An absent value adds no assignment, so a null in the hosted row keeps the local value and
  // never clears the column.
  if (value) assignments.push_back({column, repo::ProfileValue(std::move(*value))});
}

// Last writer wins against the local profile; a tie goes to the cloud.
Result<bool> profile_wins(db::SqliteConnection& connection, const std::string& owner, const std::string& remote) {
  auto local = repo::profile_stamp(connection, owner);
  if (!local) return fail(local.error());
  // With no local profile, or one without a stamp, there is nothing to compare and the cloud row
  // is taken.
  if (!*local || !(*local)->updated_at) return true;
  const std::string& local_at = *(*local)->updated_at;
  // Equal instants count as a win even when the texts differ: a local 10:00:00 without an offset
  // is read as UTC, so a remote 12:00:00+02:00 on the same day is a tie and is applied.
  if (cloud_merge::remote_wins(local_at, remote)) return true;
  // The synced mark only chooses a word for the log line; a missing mark reads as unsynced, and
  // neither state changes the outcome.
  const bool synced = (*local)->synced.value_or(0) != 0;
  log::error("{}", fmt::format(fmt::runtime(cloud_apply::kSkipOlderLine), kProfileTable, owner,
                               synced ? "synced" : "unsynced", local_at, remote));
  return false;
}

}  // namespace

// The pointer leads into the row or the settings object, so it is valid only while that object
// lives unchanged.
const json* settings_value(const json& row, const json* settings, std::string_view key) {
  const json* from = source(row, settings, key);
  return from ? json_fields::find(*from, key) : nullptr;
}

// The order matters: ownership and the merge test come before any write, the insert makes sure
// there is a row for the update to change, and the events are cleared only once both have
// succeeded.
Result<bool> apply_profile_row(db::SqliteConnection& connection, const std::string& owner, const json& row,
                               const std::string& now) {
  if (auto owned = validate_owner(row, "auth_user_id", owner); !owned) return fail(owned.error());
  // A row without a stamp competes as if written now, so it loses only to a local stamp that lies
  // later than now.
  const std::string stamp = values::string_field(row, "updated_at").value_or(now);
  auto wins = profile_wins(connection, owner, stamp);
  if (!wins) return fail(wins.error());
  if (!*wins) return false;

  // Settings that arrive as a string or an array are ignored, and the lookups then use the row
  // alone.
  const json* found = json_fields::find(row, "settings_data");
  const json* settings = found && found->is_object() ? found : nullptr;

  // These defaults serve a profile that does not exist yet. They never enter the assignments
  // below: if the pull has no timezone, the insert carries "UTC" but the update has no timezone
  // entry, so it leaves an existing zone alone.
  repo::ProfileInsert created;
  created.id = owner;
  // The email stands in for a missing name, read from the row alone and not from the settings; the
  // fixed name comes last.
  created.display_name = setting_string(row, settings, "display_name")
                             .or_else([&] { return values::string_field(row, "email"); })
                             .value_or(std::string(kDefaultDisplayName));
  created.email = setting_string(row, settings, "email");
  created.avatar_url = setting_string(row, settings, "avatar_url");
  created.work_schedule = setting_json_text(row, settings, "work_schedule").value_or("{}");
  created.privacy_consent_data = setting_json_text(row, settings, "privacy_consent_data").value_or("{}");
  created.timezone = setting_string(row, settings, "timezone").value_or("UTC");
  created.daily_goal_hours = setting_f64(row, settings, "daily_goal_hours").value_or(8.0);
  created.stamp = stamp;
  if (auto inserted = repo::insert_profile_if_missing(connection, created); !inserted) return fail(inserted.error());

  std::vector<repo::ProfileAssignment> assignments;
  // Room for the largest case, 18 + 2 + 34 + 10 + 4 = 68 assignments, so the vector does not grow
  // while it is filled.
  assignments.reserve(kTextColumns.size() + kJsonTextColumns.size() + kFlagColumns.size() + kIntegerColumns.size() +
                      kNumberColumns.size());
  // The array a column is listed in decides how it is read: a hosted "5" becomes the number 5
  // through kIntegerColumns but stays text through kTextColumns. A column moved between arrays
  // changes its stored type.
  for (std::string_view column : kTextColumns) push_update_value(assignments, column, setting_string(row, settings, column));
  for (std::string_view column : kJsonTextColumns)
    push_update_value(assignments, column, setting_json_text(row, settings, column));
  for (std::string_view column : kFlagColumns) push_update_value(assignments, column, setting_flag(row, settings, column));
  for (std::string_view column : kIntegerColumns) push_update_value(assignments, column, setting_i64(row, settings, column));
  for (std::string_view column : kNumberColumns) push_update_value(assignments, column, setting_f64(row, settings, column));
  // The list can be empty, for instance when the row holds nothing but its owner id, and the call
  // is still made.
  if (auto updated = repo::update_profile(connection, owner, assignments); !updated) return fail(updated.error());

  // A profile's entity id is its owner's id, hence the same argument twice. A row skipped by the
  // merge test has returned before this point, so the events of the newer local profile stay
  // queued.
  if (auto cleared = cloud_apply_repository::clear_open_events(connection, owner, "profile", owner); !cleared)
    return fail(cleared.error());
  return true;
}

// Returns true or an error, never false, since no merge test can skip an answer. All required
// fields are read before the first database call.
Result<bool> apply_onboarding_response_row(db::SqliteConnection& connection, const std::string& owner,
                                           const json& row, const std::string& now) {
  if (auto owned = validate_owner(row, "user_id", owner); !owned) return fail(owned.error());
  auto id = values::required_string(row, "id");
  if (!id) return fail(id.error());
  auto key = values::required_string(row, "question_key");
  if (!key) return fail(key.error());
  repo::ResponseUpsert answer;
  answer.id = std::move(*id);
  answer.user_id = owner;
  answer.question_key = std::move(*key);
  // The version is part of the key looked up below, so a row without one is matched against the
  // local answer stored under "v1".
  answer.onboarding_version = values::string_field(row, "onboarding_version").value_or("v1");
  answer.answered_at = values::string_field(row, "answered_at").value_or(now);
  answer.response_value = values::json_text_field(row, "response_value", "{}");

  // Read before the upsert, because once the cloud's answer is in place the id this device used
  // before may no longer be found.
  auto local_id = repo::response_id(connection, owner, answer.question_key, answer.onboarding_version);
  if (!local_id) return fail(local_id.error());
  if (auto written = repo::upsert_response(connection, answer); !written) return fail(written.error());

  namespace echo = cloud_apply_repository;
  if (auto cleared = echo::clear_open_events(connection, owner, "onboarding_response", answer.id); !cleared)
    return fail(cleared.error());
  // The answer this device knew under another id is now the cloud's: its queued upload and any
  // tombstone of the old id would otherwise push a stale copy or a delete.
  if (*local_id && **local_id != answer.id) {
    if (auto cleared = echo::clear_open_events(connection, owner, "onboarding_response", **local_id); !cleared)
      return fail(cleared.error());
    // Only the replaced id needs this: with "a1" stored here and "c9" from the cloud, open events
    // are cleared for both ids but tombstones are settled for "a1" alone.
    if (auto settled = echo::settle_tombstones(connection, owner, "onboarding_response", **local_id); !settled)
      return fail(settled.error());
  }
  return true;
}

Result<bool> apply_privacy_consent_row(db::SqliteConnection& connection, const std::string& owner, const json& row) {
  if (auto owned = validate_owner(row, "user_id", owner); !owned) return fail(owned.error());
  repo::ConsentUpsert consent;
  consent.user_id = owner;
  // Each key is paired with the member it fills. All four are required, and the first one missing
  // ends the function before anything is written, so a consent is never stored in part.
  for (auto [key, field] : {std::pair{"id", &consent.id}, std::pair{"policy_version", &consent.policy_version},
                            std::pair{"accepted_at", &consent.accepted_at},
                            std::pair{"consent_text_hash", &consent.consent_text_hash}}) {
    auto value = values::required_string(row, key);
    if (!value) return fail(value.error());
    *field = std::move(*value);
  }
  if (auto written = repo::upsert_consent(connection, consent); !written) return fail(written.error());
  if (auto cleared = cloud_apply_repository::clear_open_events(connection, owner, "privacy_consent", consent.id);
      !cleared)
    return fail(cleared.error());
  return true;
}

// Looks at the row's own key and not inside its settings object. Entries that are not objects are
// passed over, and an unreadable flag counts as not set.
bool reports_onboarding_completed(const json& rows) {
  for (const json& row : rows)
    if (row.is_object() && values::bool_int_field(row, "onboarding_completed", 0) != 0) return true;
  return false;
}

Result<bool> profile_cloud_onboarding_completed(db::SqliteConnection& connection, const std::string& owner) {
  auto completed = repo::profile_onboarding_completed(connection, owner);
  if (!completed) return fail(completed.error());
  // An absent value counts as not completed, and so does any number other than 1.
  return *completed && **completed == 1;
}

// Having no answers is a success that writes nothing, so the caller cannot tell it from a
// completed run. The progress row is written first; if that fails, the profile is left unmarked.
Status mark_profile_onboarding_complete_if_ready(db::SqliteConnection& connection, const std::string& owner,
                                                 time::Timestamp now) {
  auto answers = onboarding_repository::count_responses(connection, owner);
  if (!answers) return fail(answers.error());
  if (*answers == 0) return {};
  const std::string stamp = time::format_offset(now);
  if (auto progress = onboarding_repository::upsert_progress(connection, ids::new_uuid_v4(), owner,
                                                             std::string(kTrackingScreen), 1, stamp);
      !progress)
    return progress;
  return repo::mark_profile_onboarding_complete(connection, owner);
}

// The two conditions cover both orders of arrival. If the profile comes first, its report finds no
// answers and nothing is written; the later answers batch then sees the stored completion and
// finishes the work. If the answers come first, the profile batch finishes it.
Status complete_onboarding_after_batch(db::SqliteConnection& connection, const std::string& owner,
                                       std::string_view entity_type, std::size_t row_count,
                                       bool cloud_reported_complete, time::Timestamp now) {
  bool run = entity_type == "profile" && cloud_reported_complete;
  if (entity_type == "onboarding_response" && row_count > 0) {
    // An answers batch carries no completion flag of its own, so the local profile is asked, after
    // the batch's rows have been applied.
    auto completed = profile_cloud_onboarding_completed(connection, owner);
    if (!completed) return fail(completed.error());
    run = *completed;
  }
  if (!run) return {};
  return mark_profile_onboarding_complete_if_ready(connection, owner, now);
}

}  // namespace zendaro::cloud_profile_apply
