#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "models/record_fields.hpp"

namespace zendaro {

class Clock;

// The counters the tracker keeps, in their JSON order.
struct InputTally {
  std::uint64_t keystrokes = 0;
  std::uint64_t mouse_clicks = 0;
  std::uint64_t left_clicks = 0;
  std::uint64_t right_clicks = 0;
  std::uint64_t middle_clicks = 0;
  std::uint64_t scroll_events = 0;
  std::uint64_t scroll_distance_units = 0;
  std::uint64_t mouse_distance_px = 0;

  bool operator==(const InputTally&) const = default;
};

using InputTallyField = Field<InputTally, std::uint64_t>;
inline constexpr std::array<InputTallyField, 8> kInputTallyFields = {{
    {"keystrokes", &InputTally::keystrokes},
    {"mouse_clicks", &InputTally::mouse_clicks},
    {"left_clicks", &InputTally::left_clicks},
    {"right_clicks", &InputTally::right_clicks},
    {"middle_clicks", &InputTally::middle_clicks},
    {"scroll_events", &InputTally::scroll_events},
    {"scroll_distance_units", &InputTally::scroll_distance_units},
    {"mouse_distance_px", &InputTally::mouse_distance_px},
}};
template <>
struct RecordInfo<InputTally> {
  static constexpr std::string_view kName = "InputTally";
  static constexpr const auto& kFields = kInputTallyFields;
};

// A snapshot of the input counters.
struct ActivityMetrics {
  InputTally tally;
  std::uint64_t session_start = 0;
  std::uint64_t last_updated = 0;

  bool operator==(const ActivityMetrics&) const = default;
};

using ActivityMetricsField = Field<ActivityMetrics, InputTally, std::uint64_t>;
inline constexpr std::array<ActivityMetricsField, 3> kActivityMetricsFields = {{
    {"tally", &ActivityMetrics::tally, kEmbedded},
    {"session_start", &ActivityMetrics::session_start},
    {"last_updated", &ActivityMetrics::last_updated},
}};
template <>
struct RecordInfo<ActivityMetrics> {
  static constexpr std::string_view kName = "ActivityMetrics";
  static constexpr const auto& kFields = kActivityMetricsFields;
};

// The input counters. Counting keys and clicks system-wide needs a global input hook, which is
// a keystroke logger in all but name: the counters stay zero here and every reader takes zero
// as no data.
struct ActivityMetricsTracker {
  explicit ActivityMetricsTracker(std::uint64_t now_ms);

  std::shared_ptr<std::atomic<bool>> is_tracking;
  // One per field of InputTally, in its order.
  std::array<std::shared_ptr<std::atomic<std::uint64_t>>, kInputTallyFields.size()> tally;
  std::shared_ptr<std::atomic<std::uint64_t>> session_start;
};

// The tracker behind its mutex, with the counter thread it owns; commands hold the mutex for
// their whole body.
class ActivityMetricsState {
 public:
  explicit ActivityMetricsState(Clock& clock);
  ~ActivityMetricsState();
  ActivityMetricsState(const ActivityMetricsState&) = delete;
  ActivityMetricsState& operator=(const ActivityMetricsState&) = delete;

  void start();
  void stop();
  ActivityMetrics snapshot();
  void reset();
  bool tracking() const;

 private:
  Clock& clock_;
  mutable std::mutex mutex_;
  ActivityMetricsTracker tracker_;
  std::thread thread_;
};

}  // namespace zendaro
