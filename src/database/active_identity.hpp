#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "database/sqlite.hpp"
#include "errors/error.hpp"

namespace zendaro::db {

// The owner id of a local profile: the hosted account id once linked (trimmed, when not
// blank), otherwise the profile id exactly as stored.
std::string_view product_user_id_of(std::string_view profile_id, const std::optional<std::string>& auth_user_id);

// The root's active canonical_identity row as the store reads it.
struct ActiveIdentityRow {
  std::string profile_id;
  std::string device_id;
  std::optional<std::string> auth_user_id;

  std::string_view product_user_id() const { return product_user_id_of(profile_id, auth_user_id); }
};

inline constexpr std::string_view kQueryReturnedNoRows = "Query returned no rows";

// The active row of the root's canonical_identity; no active row is a Database error.
Result<ActiveIdentityRow> read_active_identity_row(SqliteConnection& root);

}  // namespace zendaro::db
