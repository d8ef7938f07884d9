/*
 * Serves the metrics commands from one tracker guarded by a mutex. Starting raises the tracking
 * flag, stamps the session start and launches a thread that lowers the flag again and ends.
 * Snapshots copy the tally cells beside the session start and the current time. The flag is a
 * shared atomic, so the thread writes it without the mutex, which start and the destructor hold
 * while joining.
 */
#include "services/activity_metrics.hpp"

#include "util/clock.hpp"
#include "util/log.hpp"
#include "util/time.hpp"

namespace zendaro {

namespace {
std::uint64_t epoch_ms(const Clock& clock) {
  const auto ms = time::to_epoch_ms(clock.now());
  // A time before the epoch counts as 0; cast directly, -1 would wrap to 18446744073709551615.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

std::shared_ptr<std::atomic<std::uint64_t>> counter(std::uint64_t value = 0) {
  return std::make_shared<std::atomic<std::uint64_t>>(value);
}

// What the counter thread does on a platform without an input hook.
void count(std::shared_ptr<std::atomic<bool>> is_tracking) {
  log::info("[ACTIVITY_METRICS] ✅ Metrics tracking thread started");
  log::info("[ACTIVITY_METRICS] ⚠️  Detailed metrics only supported on Windows");
  is_tracking->store(false);
  log::info("[ACTIVITY_METRICS] 🛑 Stopped tracking metrics");
}
}  // namespace

ActivityMetricsTracker::ActivityMetricsTracker(std::uint64_t now_ms)
    : is_tracking(std::make_shared<std::atomic<bool>>(false)), session_start(counter(now_ms)) {
  // A default shared_ptr is null, and snapshot and reset dereference each cell unchecked.
  for (auto& cell : tally) cell = counter();
}

ActivityMetricsState::ActivityMetricsState(Clock& clock) : clock_(clock), tracker_(epoch_ms(clock)) {}

ActivityMetricsState::~ActivityMetricsState() {
  std::lock_guard lock(mutex_);
  // Destroying a joinable std::thread would terminate the process.
  if (thread_.joinable()) thread_.join();
}

void ActivityMetricsState::start() {
  log::info("[METRICS_COMMAND] 📞 Frontend called start_metrics_tracking");
  std::lock_guard lock(mutex_);
  if (tracker_.is_tracking->load()) {
    log::info("[ACTIVITY_METRICS] ⚠️  Already running, skipping start");
    return;
  }
  tracker_.session_start->store(epoch_ms(clock_));
  // Raised before the launch: raised after it, this could overwrite the thread's false, and later
  // starts would be skipped as already running.
  tracker_.is_tracking->store(true);
  log::info("[ACTIVITY_METRICS] 🚀 Starting detailed activity metrics tracking...");
  // The thread ends at once; joining the last one keeps one at a time and none past the app.
  if (thread_.joinable()) thread_.join();
  try {
    thread_ = std::thread(count, tracker_.is_tracking);
  } catch (const std::system_error& e) {
    // No thread exists to lower the flag, so it is undone here or the next start would return
    // early.
    tracker_.is_tracking->store(false);
    log::error("[ACTIVITY_METRICS] ❌ Failed to start the metrics thread: {}", e.what());
  }
  log::info("[METRICS_COMMAND] ✅ Metrics tracking command completed");
}

void ActivityMetricsState::stop() {
  log::info("[METRICS_COMMAND] 📞 Frontend called stop_metrics_tracking");
  std::lock_guard lock(mutex_);
  tracker_.is_tracking->store(false);
  log::info("[METRICS_COMMAND] ✅ Stop metrics command completed");
}

ActivityMetrics ActivityMetricsState::snapshot() {
  std::lock_guard lock(mutex_);
  ActivityMetrics out;
  // Cells and fields pair by index: tally[1] goes to mouse_clicks.
  for (std::size_t i = 0; i < kInputTallyFields.size(); ++i)
    std::visit([&](auto member) { out.tally.*member = tracker_.tally[i]->load(); }, kInputTallyFields[i].member);
  out.session_start = tracker_.session_start->load();
  out.last_updated = epoch_ms(clock_);
  return out;
}

void ActivityMetricsState::reset() {
  log::info("[METRICS_COMMAND] 📞 Frontend called reset_activity_metrics");
  std::lock_guard lock(mutex_);
  for (auto& cell : tracker_.tally) cell->store(0);
  // The session restarts too, while the tracking flag keeps its value.
  tracker_.session_start->store(epoch_ms(clock_));
  log::info("[ACTIVITY_METRICS] 🔄 Metrics reset to zero");
}

bool ActivityMetricsState::tracking() const {
  std::lock_guard lock(mutex_);
  return tracker_.is_tracking->load();
}

}  // namespace zendaro
