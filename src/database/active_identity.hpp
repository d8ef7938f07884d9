#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zendaro::db {

// The owner id of a local profile: the hosted account id once linked (trimmed, when not
// blank), otherwise the profile id exactly as stored.
std::string_view product_user_id_of(std::string_view profile_id, const std::optional<std::string>& auth_user_id);

// The root's active canonical_identity row: which local profile is active, on which device, and
// the hosted account it is linked to.
struct ActiveIdentityRow {
  std::string profile_id;
  std::string device_id;
  std::optional<std::string> auth_user_id;

  std::string_view product_user_id() const { return product_user_id_of(profile_id, auth_user_id); }
  bool operator==(const ActiveIdentityRow&) const = default;
};

}  // namespace zendaro::db
