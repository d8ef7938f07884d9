/*
 * Binds the ProfileAccess callbacks to the running process. The lookups happen when a callback is
 * called, not when active() builds the struct, so a failure surfaces from the callback's Result.
 */
#include "services/profile_access.hpp"

#include "database/connection.hpp"
#include "services/local_identity.hpp"
#include "services/profile_storage.hpp"

namespace zendaro {

ProfileAccess ProfileAccess::active() {
  return ProfileAccess{
      [](std::optional<std::string> requested) { return LocalIdentity::resolve_user_id(std::move(requested)); },
      []() -> Result<std::string> {
        auto identity = LocalIdentity::resolve();
        if (!identity) return fail(identity.error());
        return std::string(identity->product_user_id());
      },
      [] { return ProfileStorage::profile_dir(std::string("exports")); },
      [] { return db::DatabaseConnection::get(); },
  };
}

}  // namespace zendaro
