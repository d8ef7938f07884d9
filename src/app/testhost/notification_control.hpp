#pragma once

#include "app/testhost/control_answer.hpp"

#include <string_view>

namespace zendaro::platform {
class FakeNotifier;
}

namespace zendaro::testhost {

inline constexpr std::string_view kNotificationsFailNextArgsText = "notifications.failNext needs args.error (a text)";

// The test host's control ops for the desktop's notification bubbles:
//   "notifications.list" -> [{title, body}] of every post, in order
//   "notifications.failNext" {error} -> null; the next post fails with that text
// Returns nullopt for any other op.
ControlAnswer handle_notification_control(std::string_view op, const nlohmann::json& args,
                                          platform::FakeNotifier& notifier);

}  // namespace zendaro::testhost
