#pragma once

#include "errors/error.hpp"

namespace zendaro {

class Registry;

// set_tray_quick_actions, set_global_shortcut_enabled, get_global_shortcut_status.
Status register_quick_actions_commands(Registry& registry);

}  // namespace zendaro
