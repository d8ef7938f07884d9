/*
 * Checks, creates, reads, changes and deletes user profiles on a connection the caller passes in.
 * The validators are pure range and shape tests that answer a validation error with a fixed
 * message, and both creation and merging go through them. Every change to an existing row runs
 * through read_modify_write, which reads the row, hands it to a callback with a stamp, writes the
 * result and commits. For update_user that callback is merge_update, which only computes the new
 * record; the onboarding calls pass small callbacks that set their fields directly.
 */
#include "services/user_service.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "repositories/user_repository.hpp"
#include "util/text.hpp"

namespace zendaro::user_service {

namespace {

using text::char_count;
using text::is_blank;

Status invalid(std::string_view message) { return fail(Error::validation(std::string(message))); }

// Refuses an e-mail held by another row. A holder equal to the owner passes, so a user can send
// their own unchanged address along with other edits.
Status email_free_for(const std::optional<std::string>& holder, std::string_view owner_id, const std::string& email) {
  if (holder && *holder != owner_id) return fail(Error::validation(fmt::format(fmt::runtime(kEmailExists), email)));
  return {};
}

}  // namespace

// The name is measured by char_count rather than by its size in bytes. A count of exactly 100
// passes and 101 fails.
Status validate_display_name(std::string_view name) {
  if (is_blank(name)) return invalid(kDisplayNameEmpty);
  if (char_count(name) > 100) return invalid(kDisplayNameTooLong);
  return {};
}

Status validate_email(std::string_view email) {
  if (is_blank(email)) return invalid(kEmailEmpty);
  if (email.find('@') == std::string_view::npos || email.find('.') == std::string_view::npos)
    return invalid(kEmailInvalid);
  return {};
}

// Accepts exactly "UTC" or any text holding a slash, so "Europe/Paris" passes and "GMT" fails. The
// zone is not looked up anywhere here.
Status validate_timezone(std::string_view timezone) {
  if (is_blank(timezone)) return invalid(kTimezoneEmpty);
  if (timezone != "UTC" && timezone.find('/') == std::string_view::npos) return invalid(kTimezoneInvalid);
  return {};
}

// Zero is refused and 24 is accepted: 0.5 passes, 24.5 does not.
Status validate_daily_goal(double hours) {
  // Written so that NaN fails too.
  if (!(hours > 0 && hours <= 24)) return invalid(kDailyGoalRange);
  return {};
}

// Both ends are allowed, so 1 and 3600 pass while 0 and 3601 fail.
Status validate_idle_threshold(std::int32_t seconds) {
  if (seconds < 1 || seconds > 3600) return invalid(kIdleThresholdRange);
  return {};
}

Status validate_break_interval(std::int32_t minutes) {
  if (minutes < 1 || minutes > 240) return invalid(kBreakIntervalRange);
  return {};
}

Status validate_data_retention(std::int32_t days) {
  if (days < 1 || days > 365) return invalid(kDataRetentionRange);
  return {};
}

// Out-of-range values are moved to the nearest bound instead of being refused: 2 becomes 5, 300
// becomes 240, and 30 stays.
std::int32_t clamp_check_in_interval(std::int32_t minutes) { return std::clamp(minutes, 5, 240); }

// Works on its own copy of the stored record, so an error return leaves the caller with nothing
// half merged. Fields the request does not give skip their checks. The first failing check decides
// the error, so a request with a bad name and a bad time zone reports the name.
Result<UserProfile> merge_update(UserProfile stored, const UpdateUserRequest& request, time::Timestamp now,
                                 const EmailHolder& email_taken_by) {
  // Every check runs before anything changes, in the order of the request's fields.
  if (auto name = request.get(&UserProfile::display_name))
    if (auto ok = validate_display_name(*name); !ok) return fail(ok.error());
  if (auto email = request.get(&UserProfile::email)) {
    // The shape is checked first, so a malformed address never reaches the lookup behind
    // email_taken_by.
    if (auto ok = validate_email(*email); !ok) return fail(ok.error());
    if (auto ok = email_free_for(email_taken_by(*email), stored.id, *email); !ok) return fail(ok.error());
  }
  if (auto timezone = request.get(&UserProfile::timezone))
    if (auto ok = validate_timezone(*timezone); !ok) return fail(ok.error());
  if (auto hours = request.get(&UserProfile::daily_goal_hours))
    if (auto ok = validate_daily_goal(*hours); !ok) return fail(ok.error());
  // The field is named for minutes, but its value is checked as seconds, within 1 to 3600.
  if (auto seconds = request.get(&UserProfile::idle_threshold_minutes))
    if (auto ok = validate_idle_threshold(*seconds); !ok) return fail(ok.error());
  if (auto minutes = request.get(&UserProfile::break_interval_minutes))
    if (auto ok = validate_break_interval(*minutes); !ok) return fail(ok.error());
  if (auto days = request.get(&UserProfile::data_retention_days))
    if (auto ok = validate_data_retention(*days); !ok) return fail(ok.error());

  // The request is const, so the clamped interval goes into a copy. That copy is what gets
  // applied; the original still answers which fields the caller gave.
  UpdateUserRequest applied = request;
  if (auto minutes = request.get(&UserProfile::project_check_in_interval_minutes))
    applied.set(&UserProfile::project_check_in_interval_minutes, clamp_check_in_interval(*minutes));
  apply_given_fields(applied, stored);
  // Null means never chosen, so any explicit setting of the switch or interval counts as a choice.
  if (request.has(&UserProfile::project_check_in_interval_minutes) ||
      request.has(&UserProfile::project_check_in_enabled))
    stored.project_check_in_choice_at = time::format_offset(now);
  return stored;
}

namespace {

// A change outranks the copy it replaces. The cloud echoes that copy with its stamp, a tie goes to
// the cloud, and the outbox keys a profile change by its stamp: an edit stamped in the same
// millisecond as the last one, or after the clock was set back, would never be pushed and would
// then be overwritten by the echo. Stamps are kept to the millisecond, so compare there.
time::Timestamp stamp_after(time::Timestamp now, const UserProfile& stored) {
  using std::chrono::milliseconds;
  // Both stamps are cut to whole milliseconds before comparing, because a difference below that
  // would vanish once stored.
  const auto at = std::chrono::floor<milliseconds>(now);
  auto previous = time::parse_rfc3339(stored.updated_at);
  // A stored stamp that does not parse gives nothing to outrank, so the current time is used as it
  // is.
  if (!previous) return at;
  // The earliest stamp allowed is one millisecond past the stored one. With 12:00:00.500 stored, a
  // change at 12:00:00.500 or at 11:59:00 gets 12:00:00.501, and one at 12:00:02 keeps its own
  // time.
  const auto floor = std::chrono::floor<milliseconds>(*previous) + milliseconds(1);
  return at < floor ? floor : at;
}

// Read, change and write one profile row in one immediate transaction: it takes the write lock
// at the read, so the read and the write see one state. The change gets the write's stamp.
Result<UserProfile> read_modify_write(
    db::SqliteConnection& connection, std::string_view owner_id, time::Timestamp now,
    const std::function<Result<UserProfile>(db::SqliteConnection&, UserProfile, time::Timestamp)>& change) {
  // Every failure below returns before the commit, so a refused or failed change is never
  // committed.
  auto transaction = db::Transaction::begin(connection, db::TransactionMode::Immediate);
  if (!transaction) return fail(transaction.error());
  auto stored = user_repository::find_by_id(connection, owner_id);
  if (!stored) return fail(stored.error());
  // Computed before stored is moved into the callback, since it reads the old row's updated_at.
  const time::Timestamp stamp = stamp_after(now, *stored);
  // The callback gets this same connection, so its own lookups run inside the transaction. Its
  // error ends the operation before the write.
  auto changed = change(connection, std::move(*stored), stamp);
  if (!changed) return fail(changed.error());
  auto written = user_repository::update(connection, *changed, stamp);
  if (!written) return fail(written.error());
  // The written row is returned only after the commit succeeds; a failed commit is reported as an
  // error even though the update itself went through.
  if (auto committed = transaction->commit(); !committed) return fail(committed.error());
  return written;
}

std::optional<std::string> email_owner(db::SqliteConnection& connection, const std::string& email) {
  // Any failed lookup (no row or another error) counts as a free e-mail.
  auto found = user_repository::find_by_email(connection, email);
  if (!found) return std::nullopt;
  return found->id;
}

}  // namespace

// The checks stop at the first failure, in the order name, e-mail, time zone, daily goal, and the
// row is created only after all pass.
Result<UserProfile> create_user(db::SqliteConnection& connection, const CreateUserRequest& request,
                                time::Timestamp now) {
  if (auto ok = validate_display_name(request.display_name); !ok) return fail(ok.error());
  if (request.email) {
    if (auto ok = validate_email(*request.email); !ok) return fail(ok.error());
    // A new user has no row of its own yet, so any holder at all makes the address taken. That is
    // why email_free_for is not used here.
    if (email_owner(connection, *request.email))
      return fail(Error::validation(fmt::format(fmt::runtime(kEmailExists), *request.email)));
  }
  if (auto ok = validate_timezone(request.timezone); !ok) return fail(ok.error());
  if (request.daily_goal_hours)
    if (auto ok = validate_daily_goal(*request.daily_goal_hours); !ok) return fail(ok.error());
  UserProfile profile = UserProfile::new_profile(request.display_name, request.email, request.timezone, now);
  // Overrides what new_profile set only when the request gives a goal; otherwise that starting
  // value stays.
  if (request.daily_goal_hours) profile.daily_goal_hours = *request.daily_goal_hours;
  return user_repository::create(connection, profile);
}

Result<UserProfile> get_user_by_id(db::SqliteConnection& connection, std::string_view owner_id) {
  return user_repository::find_by_id(connection, owner_id);
}

// The product user id is used directly as the id of the profile row.
Result<UserProfile> get_current_user(db::SqliteConnection& connection, std::string_view product_user_id) {
  return get_user_by_id(connection, product_user_id);
}

Result<UserProfile> update_user(db::SqliteConnection& connection, std::string_view owner_id,
                                const UpdateUserRequest& request, time::Timestamp now) {
  return read_modify_write(connection, owner_id, now,
                           [&](db::SqliteConnection& connection, UserProfile stored, time::Timestamp stamp) {
    // The lookup uses the transaction's connection, so the answer on who holds the e-mail and the
    // write that follows see one state. The stamp, not the raw time, is passed on, so a check-in
    // choice is dated like the write itself.
    return merge_update(std::move(stored), request, stamp,
                        [&](const std::string& email) { return email_owner(connection, email); });
  });
}

Result<UserProfile> complete_onboarding(db::SqliteConnection& connection, std::string_view owner_id,
                                        const std::string& step, time::Timestamp now) {
  return read_modify_write(connection, owner_id, now,
                           [&](db::SqliteConnection&, UserProfile stored, time::Timestamp) -> Result<UserProfile> {
                             // The callback leaves its stamp unnamed because read_modify_write
                             // hands the same stamp to the repository's update.
                             stored.onboarding_completed = true;
                             stored.onboarding_step = step;
                             return stored;
                           });
}

// Changes the step alone; onboarding_completed keeps its stored value, so calling this after
// complete_onboarding does not reopen onboarding.
Result<UserProfile> update_onboarding_step(db::SqliteConnection& connection, std::string_view owner_id,
                                           const std::string& step, time::Timestamp now) {
  return read_modify_write(connection, owner_id, now,
                           [&](db::SqliteConnection&, UserProfile stored, time::Timestamp) -> Result<UserProfile> {
                             stored.onboarding_step = step;
                             return stored;
                           });
}

Status delete_user(db::SqliteConnection& connection, std::string_view owner_id) {
  return user_repository::remove(connection, owner_id);
}

Result<std::vector<UserProfile>> get_all_users(db::SqliteConnection& connection) {
  return user_repository::get_all(connection);
}

}  // namespace zendaro::user_service
