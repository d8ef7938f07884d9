/*
 * Maintains canonical_identity, whose rows tie a profile and a device to an account, along with
 * the account fields of user_profile. auth_user_id is the present link, while last_auth_user_id
 * outlives an unlink. Row lookups answer a missing row with an empty optional, except read_active,
 * which fails. A linked row is added inactive by insert_linked, whose returned id can then go to
 * activate. Functions that issue several statements open no transaction, so the caller must hold
 * one where they have to succeed together.
 */
#include "repositories/identity_repository.hpp"

#include <type_traits>
#include <utility>

#include "database/profile_probes.hpp"

namespace zendaro::identity_repository {

namespace {

using db::SqliteConnection;

// Drops the count, so an UPDATE that matched no row is reported as success like one that did.
Status ran(Result<std::int64_t> changed) {
  if (!changed) return fail(changed.error());
  return {};
}

// Reads three columns in a row from first: profile_id, device_id, auth_user_id. A NULL in either
// of the first two gives no identity, while a NULL account id just leaves that field empty.
std::optional<db::ActiveIdentityRow> identity_at(db::Statement& stmt, int first) {
  auto profile_id = stmt.text(first);
  auto device_id = stmt.text(first + 1);
  if (!profile_id || !device_id) return std::nullopt;
  return db::ActiveIdentityRow{std::move(*profile_id), std::move(*device_id), stmt.text(first + 2)};
}

Error null_identity_column() {
  return Error::database("Invalid column type Null for a local identity's profile_id or device_id");
}

// The first column of the first row for one text parameter, or none.
Result<std::optional<std::string>> text_where(SqliteConnection& root, std::string_view sql, std::string_view value) {
  auto stmt = root.prepare(sql);
  if (!stmt) return fail(stmt.error());
  if (auto bound = stmt->bind(1, value); !bound) return fail(bound.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  if (!*row) return std::optional<std::string>{};
  // A NULL column gives the same empty answer as no row at all.
  return stmt->text(0);
}

// The first row of `sql`, none without one; the identity's columns start at `first`, and `read` makes the
// answer from the row and that identity.
template <class Read>
auto first_identity(SqliteConnection& root, std::string_view sql, int first, Read read)
    -> Result<std::optional<std::invoke_result_t<Read, db::Statement&, db::ActiveIdentityRow>>> {
  auto stmt = root.prepare(sql);
  if (!stmt) return fail(stmt.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  if (!*row) return std::nullopt;
  auto identity = identity_at(*stmt, first);
  // A row that exists but lacks an id is an error, so it can't be mistaken for an empty table.
  if (!identity) return fail(null_identity_column());
  // read runs while the statement still stands on the row, so it can also fetch columns that lie
  // before first.
  return read(*stmt, std::move(*identity));
}

// Binds the values to ?1, ?2, ... in order and runs; the first failure stops it.
template <class... Values>
Status run_with(SqliteConnection& root, std::string_view sql, const Values&... values) {
  auto stmt = root.prepare(sql);
  if (!stmt) return fail(stmt.error());
  Status done;
  int index = 1;
  ((done = done ? stmt->bind(index++, values) : done), ...);
  if (done) done = stmt->run();
  return done;
}

// Binds ?1 = the row id, then texts from ?2 on, and runs.
Status run_for_row(SqliteConnection& root, std::string_view sql, std::int64_t row_id,
                   std::initializer_list<std::string_view> texts) {
  auto stmt = root.prepare(sql);
  if (!stmt) return fail(stmt.error());
  Status done = stmt->bind(1, row_id);
  int index = 2;
  // After a failed bind the remaining texts and the run are skipped, and that first error is
  // returned.
  for (std::string_view text : texts)
    if (done) done = stmt->bind(index++, text);
  if (done) done = stmt->run();
  return done;
}

}  // namespace

// For callers that can't go on without an active identity: no such row is an error here, where
// find_active returns an empty optional.
Result<db::ActiveIdentityRow> read_active(SqliteConnection& root) {
  // typeof() keeps a non-text account id from being read as one.
  auto stmt = root.prepare(
      "SELECT profile_id, device_id, CASE WHEN typeof(auth_user_id) = 'text' THEN auth_user_id END "
      "FROM canonical_identity WHERE is_active = 1 LIMIT 1");
  if (!stmt) return fail(stmt.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(Error::database(std::string(kQueryReturnedNoRows)));
  auto profile_id = stmt->text(0);
  auto device_id = stmt->text(1);
  if (!profile_id || !device_id)
    return fail(Error::database("Invalid column type Null for the active identity's profile_id or device_id"));
  return db::ActiveIdentityRow{std::move(*profile_id), std::move(*device_id), stmt->text(2)};
}

// Takes auth_user_id as stored, without the typeof filter of read_active.
Result<std::optional<db::ActiveIdentityRow>> find_active(SqliteConnection& root) {
  return first_identity(root, "SELECT profile_id, device_id, auth_user_id FROM canonical_identity WHERE is_active = 1 LIMIT 1",
                        0, [](db::Statement&, db::ActiveIdentityRow identity) { return identity; });
}

// Looks at active and inactive rows alike. The id breaks ties: of rows 4 and 7 with the same
// updated_at, row 7 wins.
Result<std::optional<IdentityRow>> find_newest(SqliteConnection& root) {
  return first_identity(root,
                        "SELECT id, profile_id, device_id, auth_user_id FROM canonical_identity "
                        "ORDER BY updated_at DESC, id DESC LIMIT 1",
                        1, [](db::Statement& stmt, db::ActiveIdentityRow identity) {
                          // Column 0 is the row id, which is why the identity starts at column 1.
                          return IdentityRow{stmt.int64(0), std::move(identity)};
                        });
}

Status activate(SqliteConnection& root, std::int64_t row_id, std::string_view now) {
  // Every row is cleared first, the target included; in the reverse order the row just activated
  // would be switched off again.
  if (auto off = root.exec("UPDATE canonical_identity SET is_active = 0"); !off) return off;
  return run_for_row(root, "UPDATE canonical_identity SET is_active = 1, updated_at = ?2 WHERE id = ?1", row_id, {now});
}

// The new row starts unlinked: identity.auth_user_id is not used. Other rows keep their is_active,
// since activate is what clears it.
Status insert_active(SqliteConnection& root, const db::ActiveIdentityRow& identity, std::string_view now) {
  return ran(db::run_with_texts(
      root,
      "INSERT INTO canonical_identity (profile_id, device_id, auth_user_id, is_active, created_at, updated_at) "
      "VALUES (?1, ?2, NULL, 1, ?3, ?3)",
      {identity.profile_id, identity.device_id, now}));
}

// A row that was linked once and has since been unlinked still counts, through last_auth_user_id.
Result<bool> any_linked(SqliteConnection& root) {
  auto linked = root.query_int(
      "SELECT EXISTS(SELECT 1 FROM canonical_identity WHERE auth_user_id IS NOT NULL OR last_auth_user_id IS NOT NULL)");
  if (!linked) return fail(linked.error());
  return linked->value_or(0) != 0;
}

Result<std::optional<LinkedIdentity>> find_linked(SqliteConnection& root, std::string_view auth_user_id) {
  auto stmt = root.prepare("SELECT id, profile_id FROM canonical_identity WHERE auth_user_id = ?1 LIMIT 1");
  if (!stmt) return fail(stmt.error());
  if (auto bound = stmt->bind(1, auth_user_id); !bound) return fail(bound.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  if (!*row) return std::optional<LinkedIdentity>{};
  // A NULL profile_id becomes an empty string here, where find_active would return an error.
  return std::optional<LinkedIdentity>(LinkedIdentity{stmt->int64(0), stmt->text(1).value_or("")});
}

// Empty means either that the profile has no identity row or that its row has no last account
// recorded.
Result<std::optional<std::string>> last_auth_user_id(SqliteConnection& root, std::string_view profile_id) {
  return text_where(root, "SELECT last_auth_user_id FROM canonical_identity WHERE profile_id = ?1", profile_id);
}

Result<std::optional<std::int64_t>> row_of_profile(SqliteConnection& root, std::string_view profile_id) {
  auto stmt = root.prepare("SELECT id FROM canonical_identity WHERE profile_id = ?1 LIMIT 1");
  if (!stmt) return fail(stmt.error());
  if (auto bound = stmt->bind(1, profile_id); !bound) return fail(bound.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  if (!*row) return std::optional<std::int64_t>{};
  return std::optional<std::int64_t>(stmt->int64(0));
}

// Records the account without linking it: auth_user_id stays as it was.
Status set_last_auth_user(SqliteConnection& root, std::int64_t row_id, std::string_view auth_user_id,
                          std::string_view now) {
  return run_for_row(root, "UPDATE canonical_identity SET last_auth_user_id = ?2, updated_at = ?3 WHERE id = ?1",
                     row_id, {auth_user_id, now});
}

// Both columns are set together so that the account is still known after unlink_profile clears the
// first. is_active is left alone, unlike in link_profile.
Status set_auth_user(SqliteConnection& root, std::int64_t row_id, std::string_view auth_user_id,
                     std::string_view now) {
  return run_for_row(root,
                     "UPDATE canonical_identity SET auth_user_id = ?2, last_auth_user_id = ?2, updated_at = ?3 "
                     "WHERE id = ?1",
                     row_id, {auth_user_id, now});
}

// Links and activates in one statement, matching by profile_id and not by row id. Other profiles'
// rows keep their is_active.
Status link_profile(SqliteConnection& root, std::string_view profile_id, std::string_view auth_user_id,
                    std::string_view now) {
  return ran(db::run_with_texts(root,
                                "UPDATE canonical_identity SET auth_user_id = ?1, last_auth_user_id = ?1, is_active = 1, "
                                "updated_at = ?2 WHERE profile_id = ?3",
                                {auth_user_id, now, profile_id}));
}

Result<std::int64_t> insert_linked(SqliteConnection& root, std::string_view profile_id, std::string_view device_id,
                                   std::string_view auth_user_id, std::string_view now) {
  auto inserted = db::run_with_texts(root,
                                     "INSERT INTO canonical_identity (profile_id, device_id, auth_user_id, "
                                     "last_auth_user_id, is_active, created_at, updated_at) "
                                     "VALUES (?1, ?2, ?3, ?3, 0, ?4, ?4)",
                                     {profile_id, device_id, auth_user_id, now});
  if (!inserted) return fail(inserted.error());
  // SQLite keeps this value per connection, so it must be read before another insert runs on root.
  return root.last_insert_rowid();
}

Status unlink_profile(SqliteConnection& root, std::string_view profile_id, std::string_view now) {
  // The subquery limits the change to the lowest id if several rows share the profile.
  // last_auth_user_id is not cleared, so any_linked and last_auth_user_id still see the former
  // account.
  if (auto done = ran(db::run_with_texts(root,
                                         "UPDATE canonical_identity SET auth_user_id = NULL, updated_at = ?2 WHERE id = "
                                         "(SELECT id FROM canonical_identity WHERE profile_id = ?1 ORDER BY id LIMIT 1)",
                                         {profile_id, now}));
      !done)
    return done;
  // Runs only once the identity row is updated, and removes the same link from the profile.
  return ran(db::run_with_texts(root, "UPDATE user_profile SET auth_user_id = NULL, updated_at = ?2 WHERE id = ?1",
                                {profile_id, now}));
}

Result<bool> has_open_entry(SqliteConnection& root, std::string_view first_owner, std::string_view second_owner) {
  // Without this check, a database that has no time_entries table would make the query below fail;
  // here it means no open entry.
  auto has_table = db::schema_table_exists(root, "main", "time_entries");
  if (!has_table) return fail(has_table.error());
  if (!*has_table) return false;
  // Any one of three signs makes an entry open: no end_time, a nonzero is_active or the status
  // RUNNING. An entry with an end_time, a NULL is_active and another status is closed, because
  // COALESCE turns the NULL into 0.
  auto open = db::count_with_texts(root,
                                   "SELECT EXISTS(SELECT 1 FROM time_entries WHERE user_id IN (?1, ?2) AND "
                                   "(end_time IS NULL OR COALESCE(is_active, 0) != 0 OR status = 'RUNNING'))",
                                   {first_owner, second_owner});
  if (!open) return fail(open.error());
  return *open != 0;
}

// The row with id 'local-user' is passed over, so a table holding nothing else gives an empty
// answer.
Result<std::optional<std::string>> oldest_profile_id(SqliteConnection& root) {
  return root.query_text("SELECT id FROM user_profile WHERE id <> 'local-user' ORDER BY created_at ASC LIMIT 1");
}

// Ignores the case of ASCII letters through lower(), and treats a blank auth_user_id like NULL. Of
// several matches, the one updated last wins.
Result<std::optional<std::string>> unlinked_profile_with_email(SqliteConnection& root, std::string_view email) {
  return text_where(root,
                    "SELECT id FROM user_profile WHERE lower(email) = lower(?1) "
                    "AND (auth_user_id IS NULL OR trim(auth_user_id) = '') "
                    "ORDER BY updated_at DESC LIMIT 1",
                    email);
}

// Counts linked and unlinked profiles alike and compares without lower(), so it can miss an
// address that unlinked_profile_with_email would match.
Result<bool> email_taken(SqliteConnection& root, std::string_view email) {
  auto taken = db::count_with_texts(root, "SELECT EXISTS(SELECT 1 FROM user_profile WHERE email = ?1)", {email});
  if (!taken) return fail(taken.error());
  return *taken != 0;
}

// OR IGNORE skips the row on a uniqueness, NOT NULL or CHECK conflict and still succeeds, so
// success doesn't prove that a row was added. An existing profile with the same id stays
// unchanged.
Status insert_profile(SqliteConnection& root, const NewProfile& profile, std::string_view now) {
  return run_with(
      root,
      "INSERT OR IGNORE INTO user_profile (id, auth_user_id, display_name, email, avatar_url, onboarding_completed, "
      "onboarding_step, work_schedule, timezone, daily_goal_hours, notifications_enabled, idle_reminder_enabled, "
      "idle_threshold_minutes, break_reminder_enabled, break_interval_minutes, data_retention_days, created_at, "
      "updated_at, synced, sync_version) "
      "VALUES (?1, ?2, ?3, ?4, ?5, 0, NULL, ?6, 'UTC', 8.0, 1, 1, 120, 0, 50, 90, ?7, ?7, 0, 1)",
      profile.id, profile.auth_user_id, profile.display_name, profile.email, profile.avatar_url, profile.work_schedule,
      now);
}

Status stamp_profile_auth(SqliteConnection& root, std::string_view profile_id, std::string_view auth_user_id,
                          const ProfileAuthFields& fields, std::string_view now) {
  // The account id and updated_at are always written; the other fields each have a condition. The
  // email is kept if the new one is blank or another profile has it. The display name changes only
  // if the stored one is blank or one of the two listed names: 'Local User' gives way to a new
  // name, a name the user chose does not. A nonblank avatar always replaces the old one.
  return run_with(
      root,
      "UPDATE user_profile SET auth_user_id = ?2, "
      "email = CASE WHEN ?3 IS NULL OR trim(?3) = '' "
      "OR EXISTS(SELECT 1 FROM user_profile AS other WHERE other.email = ?3 AND other.id <> ?1) "
      "THEN email ELSE ?3 END, "
      "display_name = CASE WHEN ?4 IS NOT NULL AND trim(?4) <> '' AND (trim(COALESCE(display_name, '')) = '' "
      "OR display_name IN ('Local User', 'Zendaro User')) THEN ?4 ELSE display_name END, "
      "avatar_url = CASE WHEN ?5 IS NOT NULL AND trim(?5) <> '' THEN ?5 ELSE avatar_url END, "
      "updated_at = ?6 WHERE id = ?1",
      profile_id, auth_user_id, fields.email, fields.display_name, fields.avatar_url, now);
}

}  // namespace zendaro::identity_repository
