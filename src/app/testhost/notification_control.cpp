/*
 * Serves two control ops on the fake notifier, one reading back its posts and the other arming a
 * failure.
 */
#include "app/testhost/notification_control.hpp"

#include "platform/fake/notifier.hpp"

namespace zendaro::testhost {

ControlAnswer handle_notification_control(std::string_view op, const nlohmann::json& args,
                                          platform::FakeNotifier& notifier) {
  if (op == "notifications.list") {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& post : notifier.posts()) out.push_back({{"title", post.title}, {"body", post.body}});
    return out;
  }
  if (op == "notifications.failNext") {
    // contains() must come before the lookup, since operator[] on a const json has no defined
    // result for a missing key.
    if (!args.is_object() || !args.contains("error") || !args["error"].is_string()) {
      return std::unexpected(std::string(kNotificationsFailNextArgsText));
    }
    notifier.fail_next(args["error"].get<std::string>());
    // JSON null means done; nullopt would mean the op is not handled here.
    return nlohmann::json(nullptr);
  }
  return std::nullopt;
}

}  // namespace zendaro::testhost
