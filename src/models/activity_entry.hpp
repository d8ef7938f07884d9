#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "models/record_fields.hpp"

namespace zendaro {

// Increments of one stretch of input counters, each at least 0.
struct ActivityCounterDelta {
  std::int64_t left_clicks = 0;
  std::int64_t right_clicks = 0;
  std::int64_t middle_clicks = 0;
  std::int64_t total_clicks = 0;
  std::int64_t keystrokes = 0;
  std::int64_t scroll_count = 0;
  double mouse_distance = 0;
  double intensity = 0;
};

// In the order the counters upsert binds them.
using CounterDeltaField = Field<ActivityCounterDelta, std::int64_t, double>;
inline constexpr std::array<CounterDeltaField, 8> kCounterDeltaFields = {{
    {"left_clicks", &ActivityCounterDelta::left_clicks, kUpdated},
    {"right_clicks", &ActivityCounterDelta::right_clicks, kUpdated},
    {"middle_clicks", &ActivityCounterDelta::middle_clicks, kUpdated},
    {"total_clicks", &ActivityCounterDelta::total_clicks, kUpdated},
    {"keystrokes", &ActivityCounterDelta::keystrokes, kUpdated},
    {"scroll_count", &ActivityCounterDelta::scroll_count, kUpdated},
    {"mouse_distance", &ActivityCounterDelta::mouse_distance, kUpdated},
    {"intensity", &ActivityCounterDelta::intensity, kUpdated},
}};
template <>
struct RecordInfo<ActivityCounterDelta> {
  static constexpr std::string_view kName = "ActivityCounterDelta";
  static constexpr const auto& kFields = kCounterDeltaFields;
};

// One row of `activity_entries` as the activity read answers it; created_at is milliseconds.
struct ActivityEntryRow {
  std::string id;
  std::string time_entry_id;
  std::int64_t left_clicks = 0;
  std::int64_t right_clicks = 0;
  std::int64_t middle_clicks = 0;
  std::int64_t total_clicks = 0;
  std::int64_t keystrokes = 0;
  std::int64_t scroll_count = 0;
  double mouse_distance = 0;
  std::optional<double> avg_intensity;
  std::optional<double> peak_intensity;
  std::int64_t created_at = 0;
};

using ActivityEntryField = Field<ActivityEntryRow, std::string, std::int64_t, double, std::optional<double>>;
inline constexpr std::array<ActivityEntryField, 12> kActivityEntryFields = {{
    {"id", &ActivityEntryRow::id},
    {"time_entry_id", &ActivityEntryRow::time_entry_id},
    {"left_clicks", &ActivityEntryRow::left_clicks},
    {"right_clicks", &ActivityEntryRow::right_clicks},
    {"middle_clicks", &ActivityEntryRow::middle_clicks},
    {"total_clicks", &ActivityEntryRow::total_clicks},
    {"keystrokes", &ActivityEntryRow::keystrokes},
    {"scroll_count", &ActivityEntryRow::scroll_count},
    {"mouse_distance", &ActivityEntryRow::mouse_distance},
    {"avg_intensity", &ActivityEntryRow::avg_intensity},
    {"peak_intensity", &ActivityEntryRow::peak_intensity},
    {"created_at", &ActivityEntryRow::created_at},
}};
template <>
struct RecordInfo<ActivityEntryRow> {
  static constexpr std::string_view kName = "ActivityEntryRow";
  static constexpr const auto& kFields = kActivityEntryFields;
};

}  // namespace zendaro
