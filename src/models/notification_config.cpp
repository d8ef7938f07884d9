/*
 * Converts notification records to and from JSON. Reading goes through record_fields::read_struct,
 * which hands a field to the callback with its slot number, so each slot table and the code that
 * picks a member by that number must agree. Writing sends progress through float_json so that a
 * single-precision value keeps its short form.
 */
#include "models/notification_config.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cstdlib>

#include "models/json_fields.hpp"
#include "models/record_fields.hpp"

namespace zendaro {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Indexed by the enum's value in both directions, so the order must match NotificationType:
// Warning is 2, and the word at index 2 is "warning".
constexpr std::array kTypeWords{"info", "success", "warning", "error", "progress"};

std::uint64_t read_timeout(const json& value) {
  // Unsigned comes first because is_number_integer is also true for unsigned numbers, and one
  // above the int64 maximum would look negative in the signed check. A number written as 5.0 is a
  // float to the parser and is refused below.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    if (value.get<std::int64_t>() >= 0) return value.get<std::uint64_t>();
    throw RecordReadError(fmt::format("invalid value: integer `{}`, expected u64", value.dump()));
  }
  record_fields::invalid_type(value, "u64");
}

}  // namespace

std::string_view notification_type_word(NotificationType type) { return kTypeWords[static_cast<int>(type)]; }

ordered_json float_json(float value) {
  std::array<char, 32> text{};
  // The size passed leaves one byte of the buffer free for the terminator that strtod needs.
  const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size() - 1, value);
  if (ec != std::errc()) return ordered_json(static_cast<double>(value));
  *end = '\0';
  return ordered_json(std::strtod(text.data(), nullptr));
}

float read_progress(const json& value) {
  // Whole numbers pass as well, so 1 reads as 1.0f; no range is enforced.
  if (!value.is_number()) record_fields::invalid_type(value, "f32");
  return static_cast<float>(value.get<double>());
}

void to_json(ordered_json& out, const NotificationAction& action) {
  out = ordered_json{{"id", action.id}, {"label", action.label}};
}

void to_json(ordered_json& out, const NotificationConfig& config) {
  // Starting from array() makes an empty list come out as [] rather than null.
  ordered_json actions = ordered_json::array();
  for (const auto& action : config.actions) actions.push_back(action);
  // nlohmann turns a brace list into an object when every element is a pair that starts with a
  // string; otherwise it would become an array.
  out = ordered_json{
      {"id", config.id},
      {"title", config.title},
      {"message", config.message},
      {"notificationType", notification_type_word(config.notification_type)},
      {"icon", or_null(config.icon)},
      {"sound", config.sound},
      {"persistent", config.persistent},
      {"actions", std::move(actions)},
      {"progress", config.progress ? float_json(*config.progress) : ordered_json(nullptr)},
      {"timeoutMs", or_null(config.timeout_ms)},
  };
}

void from_json(const json& value, NotificationType& type) {
  if (!value.is_string()) record_fields::invalid_type(value, "a notification type");
  const auto word = value.get<std::string>();
  for (std::size_t i = 0; i < kTypeWords.size(); ++i) {
    if (word == kTypeWords[i]) {
      type = static_cast<NotificationType>(i);
      return;
    }
  }
  throw RecordReadError(fmt::format(
      "unknown variant `{}`, expected one of `info`, `success`, `warning`, `error`, `progress`", word));
}

void from_json(const json& value, NotificationAction& action) {
  static constexpr record_fields::FieldSlot kSlots[] = {{"id", true}, {"label", true}};
  record_fields::read_struct(value, "NotificationAction", kSlots, [&](std::size_t i, const json& field) {
    (i == 0 ? action.id : action.label) = record_fields::read_text(field);
  });
}

void from_json(const json& value, NotificationConfig& config) {
  // The struct form only: a positional array is no record the page sends.
  if (!value.is_object()) record_fields::invalid_type(value, "struct NotificationConfig");
  // A key's position here is its case number in the switch below, so inserting one in the middle
  // shifts every later case. The flag marks the required keys.
  static constexpr record_fields::FieldSlot kSlots[] = {
      {"id", true},    {"title", true},      {"message", true}, {"notificationType", true}, {"icon", false},
      {"sound", true}, {"persistent", true}, {"actions", true}, {"progress", false},        {"timeoutMs", false},
  };
  // Fields are read into a local record, so when one of them throws, the caller's config is left
  // as it was.
  NotificationConfig read;
  record_fields::read_struct(value, "NotificationConfig", kSlots, [&](std::size_t i, const json& field) {
    switch (i) {
      case 0: read.id = record_fields::read_text(field); break;
      case 1: read.title = record_fields::read_text(field); break;
      case 2: read.message = record_fields::read_text(field); break;
      case 3: from_json(field, read.notification_type); break;
      case 4: read.icon = record_fields::read_text(field); break;
      case 5: read.sound = record_fields::read_bool(field); break;
      case 6: read.persistent = record_fields::read_bool(field); break;
      case 7:
        if (!field.is_array()) record_fields::invalid_type(field, "a sequence");
        // Each element goes through the NotificationAction reader, so one bad action rejects the
        // whole config.
        for (const auto& element : field) read.actions.push_back(element.get<NotificationAction>());
        break;
      case 8: read.progress = read_progress(field); break;
      case 9: read.timeout_ms = read_timeout(field); break;
    }
  });
  config = std::move(read);
}

}  // namespace zendaro
