#pragma once

#include "errors/error.hpp"

namespace zendaro {

class Registry;

// show_notification, show_simple_notification, update_notification_progress,
// dismiss_notification, get_active_notifications, clear_all_notifications.
Status register_notification_commands(Registry& registry);

}  // namespace zendaro
