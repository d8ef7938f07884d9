#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "models/record_fields.hpp"

namespace zendaro {

// The input counters of a time entry, one column each: whole counts and a distance. Plain in a
// row or a stretch's increments; optional in a checkpoint, which may leave any of them out.
template <class Count, class Amount>
struct InputCounts {
  Count left_clicks{};
  Count right_clicks{};
  Count middle_clicks{};
  Count total_clicks{};
  Count keystrokes{};
  Count scroll_count{};
  Amount mouse_distance{};
};

template <class Count, class Amount>
struct RecordInfo<InputCounts<Count, Amount>> {
  using Counts = InputCounts<Count, Amount>;
  static constexpr std::string_view kName = "InputCounts";
  static constexpr std::array<Field<Counts, Count, Amount>, 7> kFields = {{
      {"left_clicks", &Counts::left_clicks},
      {"right_clicks", &Counts::right_clicks},
      {"middle_clicks", &Counts::middle_clicks},
      {"total_clicks", &Counts::total_clicks},
      {"keystrokes", &Counts::keystrokes},
      {"scroll_count", &Counts::scroll_count},
      {"mouse_distance", &Counts::mouse_distance},
  }};
};

using CounterValues = InputCounts<std::int64_t, double>;
using SentCounters = InputCounts<std::optional<std::int64_t>, std::optional<double>>;

// Increments of one stretch of input counters, each at least 0.
struct ActivityCounterDelta {
  CounterValues counters;
  double intensity = 0;
};

// In the order the counters upsert binds them.
using CounterDeltaField = Field<ActivityCounterDelta, CounterValues, double>;
inline constexpr std::array<CounterDeltaField, 2> kCounterDeltaFields = {{
    {"counters", &ActivityCounterDelta::counters, kUpdated | kEmbedded},
    {"intensity", &ActivityCounterDelta::intensity, kUpdated},
}};
template <>
struct RecordInfo<ActivityCounterDelta> {
  static constexpr std::string_view kName = "ActivityCounterDelta";
  static constexpr const auto& kFields = kCounterDeltaFields;
};

// Each sent counter, or 0 when it was not sent or is below 0 (the two share one field list).
inline CounterValues added_counters(const SentCounters& sent) {
  CounterValues out;
  const auto& to = RecordInfo<CounterValues>::kFields;
  const auto& from = RecordInfo<SentCounters>::kFields;
  for (std::size_t i = 0; i < to.size(); ++i)
    std::visit(
        [&](auto target, auto source) {
          using T = std::remove_cvref_t<decltype(out.*target)>;
          if constexpr (std::is_same_v<std::remove_cvref_t<decltype(sent.*source)>, std::optional<T>>) {
            const auto& value = sent.*source;
            out.*target = value && *value > T{} ? *value : T{};
          }
        },
        to[i].member, from[i].member);
  return out;
}

// One row of `activity_entries` as the activity read answers it; created_at is milliseconds.
struct ActivityEntryRow {
  std::string id;
  std::string time_entry_id;
  CounterValues counters;
  std::optional<double> avg_intensity;
  std::optional<double> peak_intensity;
  std::int64_t created_at = 0;
};

using ActivityEntryField = Field<ActivityEntryRow, std::string, CounterValues, std::optional<double>, std::int64_t>;
inline constexpr std::array<ActivityEntryField, 6> kActivityEntryFields = {{
    {"id", &ActivityEntryRow::id},
    {"time_entry_id", &ActivityEntryRow::time_entry_id},
    {"counters", &ActivityEntryRow::counters, kEmbedded},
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
