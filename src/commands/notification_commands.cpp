/*
 * Connects the page's notification commands to NotificationService. Each body goes through
 * with_service, which looks up the shared records and notifier in the app state and builds a
 * short-lived service around them. The two show commands also register on_notifier_thread as their
 * runner, so their bodies are offered to the notifier's posting thread; the other four name no
 * runner.
 */
#include "commands/notification_commands.hpp"

#include "lib/app_context.hpp"
#include "models/notification_config.hpp"
#include "platform/notifier.hpp"
#include "registry/registry.hpp"
#include "services/notification_service.hpp"

namespace zendaro {

namespace {

constexpr const char* kNoNotifierText = "Notifications are not available";

// Gives the handlers a single conversion to ordered_json, which keeps fields in the order they
// were written.
Outcome ordered(const NotificationResult& result) { return nlohmann::ordered_json(result); }

// `progress` is read in single precision, as the records keep it.
struct ProgressArg {
  // A wrapper type rather than a bare float, so that JSON conversion finds the from_json below and
  // goes through read_progress. A plain float would get the JSON library's own number conversion.
  float value = 0.0f;
};
void from_json(const nlohmann::json& value, ProgressArg& progress) { progress.value = read_progress(value); }

// The service on the app's records and notifier; both are registered before any command runs.
template <class F>
Outcome with_service(CommandContext& context, F&& work) {
  // Without an app both lookups give null, so the missing app and the missing state share the one
  // error below.
  auto records = context.app ? context.app->state<ActiveNotifications>() : nullptr;
  auto notifier = context.app ? context.app->state<platform::Notifier>() : nullptr;
  if (!records || !notifier) return std::unexpected(std::string(kNoNotifierText));
  // The service lives for this call alone. What must last between commands belongs in the records,
  // since anything kept in the service itself is gone when the body returns.
  NotificationService service(*records, *notifier, context.app->events(), context.app->clock());
  return work(service);
}

// A post ends on the notifier's own thread: the body runs there rather than on the async pool.
bool on_notifier_thread(CommandContext& context, std::function<void()> task) {
  // Returns false when there is no notifier or when run_on_post_thread does not take the task. The
  // && order matters: task is moved from only once a notifier is known to exist.
  auto notifier = context.app ? context.app->state<platform::Notifier>() : nullptr;
  return notifier && notifier->run_on_post_thread(std::move(task));
}

Outcome show_notification(CommandContext& context, const NotificationConfig& config) {
  return with_service(context, [&](NotificationService& service) { return ordered(service.show(config)); });
}

Outcome show_simple_notification(CommandContext& context, const std::string& title, const std::string& message,
                                 NotificationType type) {
  return with_service(context,
                      [&](NotificationService& service) { return ordered(service.show_simple(title, message, type)); });
}

Outcome update_notification_progress(CommandContext& context, const std::string& id, float progress) {
  return with_service(context,
                      [&](NotificationService& service) { return ordered(service.update_progress(id, progress)); });
}

Outcome dismiss_notification(CommandContext& context, const std::string& id) {
  return with_service(context, [&](NotificationService& service) { return ordered(service.dismiss(id)); });
}

Outcome get_active_notifications(CommandContext& context) {
  return with_service(context, [](NotificationService& service) -> Outcome {
    // Created as an explicit array so that no active notifications answers [] and not null, which
    // a default JSON value would give.
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& config : service.get_active()) out.push_back(config);
    return out;
  });
}

Outcome clear_all_notifications(CommandContext& context) {
  return with_service(context, [](NotificationService& service) {
    // Clearing has no result to report, so the command answers null; an error can come only from
    // with_service.
    service.clear_all();
    return answer_null();
  });
}

}  // namespace

Status register_notification_commands(Registry& registry) {
  const CommandEntry commands[] = {
      {"show_notification",
       [](ArgReader& args) -> CommandBody {
         auto config = args.record<NotificationConfig>("config");
         // The config is copied into the body, which may run later and on another thread than the
         // argument reading.
         return [config](CommandContext& context) { return show_notification(context, config); };
       },
       on_notifier_thread},
      {"show_simple_notification",
       [](ArgReader& args) -> CommandBody {
         auto title = args.text("title");
         auto message = args.text("message");
         // The type is converted while arguments are read, so the body already holds a
         // NotificationType and has no text to parse.
         auto type = args.record<NotificationType>("notificationType");
         return [title, message, type](CommandContext& context) {
           return show_simple_notification(context, title, message, type);
         };
       },
       on_notifier_thread},
      {"update_notification_progress",
       [](ArgReader& args) -> CommandBody {
         auto id = args.text("notificationId");
         // Unwrapped at once; from here on progress is an ordinary float.
         auto progress = args.record<ProgressArg>("progress").value;
         return [id, progress](CommandContext& context) { return update_notification_progress(context, id, progress); };
       }},
      {"dismiss_notification",
       [](ArgReader& args) -> CommandBody {
         auto id = args.text("notificationId");
         return [id](CommandContext& context) { return dismiss_notification(context, id); };
       }},
      {"get_active_notifications", no_args(get_active_notifications)},
      {"clear_all_notifications", no_args(clear_all_notifications)},
  };
  return add_commands(registry, commands);
}

}  // namespace zendaro
