#pragma once

#include "errors/error.hpp"

namespace zendaro {

class Registry;

// create_user, get_user, get_current_user, update_user, complete_onboarding,
// update_onboarding_step, get_all_users, delete_user (all asynchronous).
Status register_user_commands(Registry& registry);

}  // namespace zendaro
