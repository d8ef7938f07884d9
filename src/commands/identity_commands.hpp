#pragma once

#include "errors/error.hpp"

namespace zendaro {

class Registry;

// get_canonical_user_id, clear_identity_cache, device_has_linked_account, link_auth_user,
// unlink_auth_user.
Status register_identity_commands(Registry& registry);

}  // namespace zendaro
