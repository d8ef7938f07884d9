#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "database/active_identity.hpp"
#include "database/sqlite.hpp"
#include "errors/error.hpp"

namespace zendaro {

inline constexpr std::string_view kQueryReturnedNoRows = "Query returned no rows";

// The identity row already linked to an account.
struct LinkedIdentity {
  std::int64_t row_id = 0;
  std::string profile_id;
};

// One canonical_identity row with its row id.
struct IdentityRow {
  std::int64_t row_id = 0;
  db::ActiveIdentityRow identity;
};

// The only SQL of the root's canonical_identity, and of the user_profile rows an identity change
// makes or stamps there. Every operation works on the root connection its caller holds locked,
// inside the caller's transaction where it writes.
namespace identity_repository {

// The active row as the profile reopen reads it: an account id that is not text reads as none;
// no active row is a Database error.
Result<db::ActiveIdentityRow> read_active(db::SqliteConnection& root);
// The active row, or none.
Result<std::optional<db::ActiveIdentityRow>> find_active(db::SqliteConnection& root);
// The most recently updated row, or none.
Result<std::optional<IdentityRow>> find_newest(db::SqliteConnection& root);
// Makes that row the only active one.
Status activate(db::SqliteConnection& root, std::int64_t row_id, std::string_view now);
Status insert_active(db::SqliteConnection& root, const db::ActiveIdentityRow& identity, std::string_view now);

// Whether any row was ever linked to an account.
Result<bool> any_linked(db::SqliteConnection& root);
Result<std::optional<LinkedIdentity>> find_linked(db::SqliteConnection& root, std::string_view auth_user_id);
Result<std::optional<std::string>> last_auth_user_id(db::SqliteConnection& root, std::string_view profile_id);
Result<std::optional<std::int64_t>> row_of_profile(db::SqliteConnection& root, std::string_view profile_id);
Status set_last_auth_user(db::SqliteConnection& root, std::int64_t row_id, std::string_view auth_user_id,
                          std::string_view now);
// Links the row and remembers the account as its last one.
Status set_auth_user(db::SqliteConnection& root, std::int64_t row_id, std::string_view auth_user_id,
                     std::string_view now);
// The same for the profile's row, which also becomes active.
Status link_profile(db::SqliteConnection& root, std::string_view profile_id, std::string_view auth_user_id,
                    std::string_view now);
// A new inactive row for the profile, linked to the account; answers its row id.
Result<std::int64_t> insert_linked(db::SqliteConnection& root, std::string_view profile_id,
                                   std::string_view device_id, std::string_view auth_user_id, std::string_view now);
// Drops the account from the profile's first row and from its profile; last_auth_user_id stays.
Status unlink_profile(db::SqliteConnection& root, std::string_view profile_id, std::string_view now);

// An entry still running in the root's time_entries for either owner id; false without the table.
Result<bool> has_open_entry(db::SqliteConnection& root, std::string_view first_owner, std::string_view second_owner);

// ---- the identity's profile rows ----

// The oldest profile other than the legacy "local-user" one.
Result<std::optional<std::string>> oldest_profile_id(db::SqliteConnection& root);
// The newest profile with that e-mail (any case) and no account.
Result<std::optional<std::string>> unlinked_profile_with_email(db::SqliteConnection& root, std::string_view email);
Result<bool> email_taken(db::SqliteConnection& root, std::string_view email);

// The settings every new profile starts with (the idle threshold holds seconds: 120 is the
// record's own default, where 10 would count every pause to read as idle).
struct NewProfile {
  std::string id;
  std::optional<std::string> auth_user_id;
  std::string display_name;
  std::optional<std::string> email;
  std::optional<std::string> avatar_url;
  std::string work_schedule;
};
// INSERT OR IGNORE: an id or e-mail already there leaves the table as it is.
Status insert_profile(db::SqliteConnection& root, const NewProfile& profile, std::string_view now);

// The account's fields on a profile it links: a blank or taken e-mail, a blank name or a
// blank avatar leaves the stored one; a name replaces only a blank or placeholder one.
struct ProfileAuthFields {
  std::optional<std::string> email;
  std::optional<std::string> display_name;
  std::optional<std::string> avatar_url;
};
Status stamp_profile_auth(db::SqliteConnection& root, std::string_view profile_id, std::string_view auth_user_id,
                          const ProfileAuthFields& fields, std::string_view now);

}  // namespace identity_repository

}  // namespace zendaro
