#include "services/local_identity.hpp"

#include <fmt/format.h>

#include "util/ids.hpp"

namespace zendaro {

Result<std::string> owner_for_request(std::string_view product_user_id, std::optional<std::string> requested) {
  std::string owner(trim_white_space(product_user_id));
  if (!requested) return owner;
  const std::string_view asked = trim_white_space(*requested);
  if (asked.empty() || asked == kLegacyLocalUserId || asked == owner) return owner;
  return fail(Error::validation(std::string(kRequestedUserIdMismatch)));
}

std::string new_profile_id() { return ids::new_uuid_v4(); }

std::string new_device_id() { return fmt::format("{}-{}", ids::new_uuid_v4(), ids::new_uuid_v4()); }

}  // namespace zendaro
