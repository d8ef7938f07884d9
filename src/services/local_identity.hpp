#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "database/active_identity.hpp"
#include "errors/error.hpp"

namespace zendaro {

inline constexpr std::string_view kLegacyLocalUserId = "local-user";
inline constexpr std::string_view kRequestedUserIdMismatch =
    "Requested user_id does not match the active product identity";

// The active local identity, read from the root database.
struct CanonicalIdentity {
  std::string profile_id;
  std::string device_id;
  std::optional<std::string> auth_user_id;

  std::string_view product_user_id() const { return product_user_id_of(profile_id, auth_user_id); }
  bool operator==(const CanonicalIdentity&) const = default;
};

// A request may confirm the active owner but never pick another: absent, blank, the legacy
// "local-user" or the owner id itself all answer the owner id (trimmed).
Result<std::string> owner_for_request(std::string_view product_user_id, std::optional<std::string> requested);

// A new local profile id: one UUID v4 (36 characters).
std::string new_profile_id();
// A new device id: two UUID v4 texts joined by "-" (73 characters).
std::string new_device_id();

}  // namespace zendaro
