#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace zendaro {

class Clock;
class EventBus;

namespace platform {
class InputSampler;
}

inline constexpr std::string_view kSystemActivityEvent = "system-activity";
inline constexpr std::string_view kNoIdleSourceText = "System idle time is not available in this desktop session";

// A reading below this is fresh input.
inline constexpr std::uint64_t kInputIdleLimitMs = 2000;
// A new instant must lie more than this after the stored one to be news.
inline constexpr std::uint64_t kActivityStepMs = 250;
inline constexpr std::uint64_t kDefaultMicProbeBoundaryMs = 55000;

// The instant of the input a reading shows, when the page should hear of it: the reading is
// input (below the limit) and its instant lies more than one step after the stored one.
std::optional<std::uint64_t> activity_candidate(std::uint64_t now_ms, std::uint64_t idle_ms,
                                                std::uint64_t last_activity_ms);

// The stored boundary for a probe boundary given in seconds: five seconds short of it, never
// under two seconds; saturating.
std::uint64_t mic_probe_boundary_ms(std::uint64_t boundary_seconds);

struct MicActivityStatus {
  bool enabled = false;
  bool supported = false;
};

// Every cell is shared with the sampler thread, which keeps its own references and never takes
// the state's mutex.
struct ActivityMonitor {
  explicit ActivityMonitor(std::uint64_t now_ms);

  std::shared_ptr<std::atomic<bool>> running;
  std::shared_ptr<std::atomic<std::uint64_t>> last_activity_ms;
  std::shared_ptr<std::atomic<std::uint64_t>> generation;
  std::shared_ptr<std::atomic<bool>> mic_enabled;
  std::shared_ptr<std::atomic<std::uint64_t>> mic_probe_boundary_ms;
  // The generation whose sampler ended by itself (its source went away).
  std::shared_ptr<std::atomic<std::uint64_t>> ended_generation;
};

// The input activity monitor: one sampler thread at a time, started and stopped by the
// tracking context. The state owns its thread and joins it; commands hold `mutex` for their
// whole body.
class ActivityMonitorState {
 public:
  ActivityMonitorState(EventBus& events, Clock& clock, std::shared_ptr<platform::InputSampler> sampler);
  ~ActivityMonitorState();
  ActivityMonitorState(const ActivityMonitorState&) = delete;
  ActivityMonitorState& operator=(const ActivityMonitorState&) = delete;

  // The use cases, each under the mutex.
  std::expected<void, std::string> start();
  void stop();
  std::uint64_t last_activity_time();
  MicActivityStatus set_mic_enabled(bool enabled);
  MicActivityStatus mic_status();
  void set_mic_probe_boundary(std::uint64_t boundary_seconds);
  std::uint64_t mic_probe_boundary() const;
  bool running() const;

  // At quit: stops the sampler and waits for its thread, before the system connection and the
  // app context go. Later starts are refused.
  void shut_down();

 private:
  void end_thread();

  EventBus& events_;
  Clock& clock_;
  std::shared_ptr<platform::InputSampler> sampler_;
  mutable std::mutex mutex_;
  ActivityMonitor monitor_;
  std::jthread thread_;
  bool no_source_logged_ = false;
  bool shut_down_ = false;
};

}  // namespace zendaro
