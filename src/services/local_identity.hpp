#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <expected>

#include "database/active_identity.hpp"
#include "database/profile_store.hpp"
#include "database/sqlite.hpp"
#include "errors/error.hpp"

namespace zendaro {

inline constexpr std::string_view kLegacyLocalUserId = "local-user";
inline constexpr std::string_view kRequestedUserIdMismatch =
    "Requested user_id does not match the active product identity";

// The active local identity, read from the root database.
using CanonicalIdentity = db::ActiveIdentityRow;

// A request may confirm the active owner but never pick another: absent, blank, the legacy
// "local-user" or the owner id itself all answer the owner id (trimmed).
Result<std::string> owner_for_request(std::string_view product_user_id, std::optional<std::string> requested);

// A new local profile id: one UUID v4 (36 characters).
std::string new_profile_id();
// A new device id: two UUID v4 texts joined by "-" (73 characters).
std::string new_device_id();

inline constexpr std::string_view kLocalUserDisplayName = "Local User";

// The default working week as stored in user_profile.work_schedule: Monday to Friday
// 09:00-17:00, the weekend off.
std::string default_work_schedule_json();

// Which local identity is active, from the store's root database, cached in the store.
class LocalIdentity {
 public:
  // The cached identity, else the root's active row; a root without one activates its newest
  // row, and an empty one gets a first profile and identity.
  static Result<CanonicalIdentity> active(db::ProfileStore& store);
  // The owner id every local-store command works on; a request can only confirm it.
  static Result<std::string> owner_id(db::ProfileStore& store, std::optional<std::string> requested);
  static Status clear_cache(db::ProfileStore& store);

  // The active identity's database work on a root connection the caller holds.
  static Result<CanonicalIdentity> resolve_on(db::SqliteConnection& root);

  // Whether this device was ever linked to a hosted account; the error is the command's text.
  static std::expected<bool, std::string> device_has_linked_account(db::ProfileStore& store);
};

}  // namespace zendaro
