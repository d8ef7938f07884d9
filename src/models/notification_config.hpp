#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zendaro {

enum class NotificationType { Info, Success, Warning, Error, Progress };

std::string_view notification_type_word(NotificationType type);

// A button the web side may offer; it never reaches the system's bubble.
struct NotificationAction {
  std::string id;
  std::string label;
};

// One notification record, the same on both sides of the command boundary. Only the title and
// the body made from `message` and `progress` are posted; the rest is kept for the web side.
struct NotificationConfig {
  std::string id;
  std::string title;
  std::string message;
  NotificationType notification_type = NotificationType::Info;
  std::optional<std::string> icon;
  bool sound = false;
  bool persistent = false;
  std::vector<NotificationAction> actions;
  // Single precision, as the page's records have always been read.
  std::optional<float> progress;
  std::optional<std::uint64_t> timeout_ms;
};

// The float's shortest text as a JSON number: 1.7f is written 1.7, not 1.7000000476837158.
nlohmann::ordered_json float_json(float value);

// All ten keys in their order; absent values are written as null.
void to_json(nlohmann::ordered_json& out, const NotificationConfig& config);
void to_json(nlohmann::ordered_json& out, const NotificationAction& action);

// Strict readers: a missing required key or a value of the wrong type throws RecordReadError
// with the reader's text; unknown keys are ignored.
void from_json(const nlohmann::json& value, NotificationConfig& config);
void from_json(const nlohmann::json& value, NotificationAction& action);
void from_json(const nlohmann::json& value, NotificationType& type);
float read_progress(const nlohmann::json& value);

}  // namespace zendaro
