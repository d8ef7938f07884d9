#pragma once

#include <string_view>
#include <vector>

#include "database/sqlite.hpp"
#include "errors/error.hpp"
#include "models/user.hpp"

namespace zendaro {

// "{}": the id or e-mail looked up.
inline constexpr std::string_view kUserIdNotFound = "User with id {} not found";
inline constexpr std::string_view kUserEmailNotFound = "User with email {} not found";

// The only SQL of user_profile. Each operation works on a connection the caller holds locked, so
// a service can keep a read, its checks and the write in one transaction.
namespace user_repository {

Result<UserProfile> find_by_id(db::SqliteConnection& connection, std::string_view id);
Result<UserProfile> find_by_email(db::SqliteConnection& connection, std::string_view email);
// Inserts the record's identity, onboarding, notification, privacy and sync columns; the rest take
// the table's defaults. Answers the record as given, not as stored.
Result<UserProfile> create(db::SqliteConnection& connection, const UserProfile& profile);
// Writes every changeable column, stamps updated_at, raises sync_version and clears synced, then
// answers the row as stored.
Result<UserProfile> update(db::SqliteConnection& connection, const UserProfile& profile,
                           time::Timestamp now);
Status remove(db::SqliteConnection& connection, std::string_view id);
// Newest created_at first.
Result<std::vector<UserProfile>> get_all(db::SqliteConnection& connection);

}  // namespace user_repository

}  // namespace zendaro
