#pragma once

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "models/notification_config.hpp"
#include "platform/port_status.hpp"

namespace zendaro {

class Clock;
class EventBus;
namespace platform {
class Notifier;
}

inline constexpr const char* kNotificationShownEvent = "notification-shown";
inline constexpr const char* kNotificationUpdatedEvent = "notification-updated";
inline constexpr const char* kNotificationDismissedEvent = "notification-dismissed";
inline constexpr const char* kNotificationsClearedEvent = "notifications-cleared";
inline constexpr const char* kNotificationNotFoundText = "Notification not found";
inline constexpr std::uint64_t kSimpleNotificationTimeoutMs = 5000;

// The answer of the operations that post or change a notification.
struct NotificationResult {
  bool success = false;
  std::string notification_id;
  std::optional<std::string> error;
};
void to_json(nlohmann::ordered_json& out, const NotificationResult& result);

// The records of the notifications shown since start, by id. The lock is held for one lookup,
// insert, remove, clear or copy, never while posting or emitting.
class ActiveNotifications {
 public:
  void put(const NotificationConfig& config);
  void remove(const std::string& id);
  // Sets the stored record's progress and answers a copy; none for an unknown id.
  std::optional<NotificationConfig> set_progress(const std::string& id, float progress);
  void clear();
  std::vector<NotificationConfig> copy() const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, NotificationConfig> records_;
};

// What the system's bubble says: "{}% complete • {}" with the progress clamped to 0..1 and
// rounded (halves away from zero), else the message unchanged.
std::string notification_body(const NotificationConfig& config);

// The notification operations, on the records, the system's notifier and the windows' events.
class NotificationService {
 public:
  NotificationService(ActiveNotifications& records, platform::Notifier& notifier, EventBus& events, Clock& clock)
      : records_(records), notifier_(notifier), events_(events), clock_(clock) {}

  NotificationResult show(const NotificationConfig& config);
  NotificationResult show_simple(const std::string& title, const std::string& message, NotificationType type);
  NotificationResult update_progress(const std::string& id, float progress);
  NotificationResult dismiss(const std::string& id);
  std::vector<NotificationConfig> get_active() const;
  void clear_all();

 private:
  platform::PortStatus send_platform_notification(const NotificationConfig& config);

  ActiveNotifications& records_;
  platform::Notifier& notifier_;
  EventBus& events_;
  Clock& clock_;
};

}  // namespace zendaro
