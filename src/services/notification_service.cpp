/*
 * Posts notifications through the platform's notifier, remembers the shown ones by id and tells
 * the windows through events. Showing runs in the order post, record, event; a progress update
 * changes the record first and posts the copy it gets back. A failed post decides the answer,
 * while a failed event does not. The records guard themselves with their own mutex, so the service
 * adds no lock.
 */
#include "services/notification_service.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "events/event_bus.hpp"
#include "models/json_fields.hpp"
#include "platform/notifier.hpp"
#include "util/clock.hpp"
#include "util/log.hpp"

namespace zendaro {

using nlohmann::ordered_json;

namespace {

NotificationResult succeeded(const std::string& id) { return {true, id, std::nullopt}; }

NotificationResult failed(const std::string& id, std::string error) { return {false, id, std::move(error)}; }

// The answer does not depend on it: a window that cannot be told misses the news only.
void emit_quietly(EventBus& events, const char* event, const ordered_json& payload) {
  // Exceptions that do not derive from std::exception still reach the caller.
  try {
    events.emit(event, payload, std::nullopt);
  } catch (const std::exception&) {
  }
}

}  // namespace

// nlohmann finds this overload by argument-dependent lookup. The "error" key is written on success
// too, so the object has the same three keys either way.
void to_json(ordered_json& out, const NotificationResult& result) {
  out = ordered_json{{"success", result.success}, {"notificationId", result.notification_id}, {"error", or_null(result.error)}};
}

void ActiveNotifications::put(const NotificationConfig& config) {
  std::lock_guard lock(mutex_);
  // Showing an id again replaces its whole record, progress included.
  records_.insert_or_assign(config.id, config);
}

void ActiveNotifications::remove(const std::string& id) {
  std::lock_guard lock(mutex_);
  records_.erase(id);
}

std::optional<NotificationConfig> ActiveNotifications::set_progress(const std::string& id, float progress) {
  std::lock_guard lock(mutex_);
  auto it = records_.find(id);
  if (it == records_.end()) return std::nullopt;
  it->second.progress = progress;
  // The copy is made under the lock; a reference into the map could be changed or erased by
  // another thread once the lock is gone.
  return it->second;
}

void ActiveNotifications::clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

std::vector<NotificationConfig> ActiveNotifications::copy() const {
  std::lock_guard lock(mutex_);
  std::vector<NotificationConfig> out;
  out.reserve(records_.size());
  // The map is unordered, so the list does not follow the order in which notifications were shown.
  for (const auto& [id, config] : records_) out.push_back(config);
  return out;
}

std::string notification_body(const NotificationConfig& config) {
  // Absent progress and zero progress differ: 0.0 gives "0% complete • ...", none gives the bare
  // message. Out of range values are clamped, so 1.7 reads 100%.
  if (!config.progress) return config.message;
  // In single precision, as stored: 0.125 is 12.5 exactly and rounds to 13.
  const float percent = std::round(std::clamp(*config.progress, 0.0f, 1.0f) * 100.0f);
  return fmt::format("{}% complete • {}", static_cast<int>(percent), config.message);
}

platform::PortStatus NotificationService::send_platform_notification(const NotificationConfig& config) {
  return notifier_.post(config.title, notification_body(config));
}

NotificationResult NotificationService::show(const NotificationConfig& config) {
  log::info("[NOTIFICATION_SERVICE] 🔔 Showing notification: {} - {}", config.title, config.message);
  auto posted = send_platform_notification(config);
  if (!posted) {
    log::error("[NOTIFICATION_SERVICE] ❌ Failed to send notification: {}", posted.error());
    // An earlier record under the same id goes as well, so a failed post leaves nothing listed for
    // it.
    records_.remove(config.id);
    return failed(config.id, posted.error());
  }
  log::info("[NOTIFICATION_SERVICE] ✅ Notification sent successfully: {}", config.id);
  // Recorded before the event, so a listener that asks for the active list in response finds the
  // entry.
  records_.put(config);
  emit_quietly(events_, kNotificationShownEvent, ordered_json(config));
  return succeeded(config.id);
}

NotificationResult NotificationService::show_simple(const std::string& title, const std::string& message,
                                                    NotificationType type) {
  NotificationConfig config;
  // At 1700000000000 ms since the epoch the id is "notification-1700000000000".
  config.id = fmt::format("notification-{}", time::to_epoch_ms(clock_.now()));
  config.title = title;
  config.message = message;
  config.notification_type = type;
  config.sound = true;
  config.persistent = false;
  config.timeout_ms = kSimpleNotificationTimeoutMs;
  return show(config);
}

NotificationResult NotificationService::update_progress(const std::string& id, float progress) {
  // Clamped before it is stored, so record, bubble and event agree: 1.4 is kept as 1.0.
  auto updated = records_.set_progress(id, std::clamp(progress, 0.0f, 1.0f));
  if (!updated) return failed(id, kNotificationNotFoundText);
  auto posted = send_platform_notification(*updated);
  if (!posted) return failed(id, posted.error());
  emit_quietly(events_, kNotificationUpdatedEvent, ordered_json(*updated));
  return succeeded(id);
}

// Works on the record and the event alone, without calling the notifier. An id that is not
// recorded succeeds too and still emits the event.
NotificationResult NotificationService::dismiss(const std::string& id) {
  records_.remove(id);
  emit_quietly(events_, kNotificationDismissedEvent, ordered_json(id));
  return succeeded(id);
}

std::vector<NotificationConfig> NotificationService::get_active() const { return records_.copy(); }

void NotificationService::clear_all() {
  records_.clear();
  emit_quietly(events_, kNotificationsClearedEvent, ordered_json(nullptr));
}

}  // namespace zendaro
