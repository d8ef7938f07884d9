/*
 * Answers reads with a scripted idle time and front window. The last input is kept as an instant
 * and a reading is the clock's now minus that instant, so it grows without further calls. Setters
 * and readers share one mutex, so a test thread may change the script while another one reads.
 */
#include "platform/fake/input_sampler.hpp"

#include "util/time.hpp"

namespace zendaro::platform {

// The members are declared in the order own_clock_, clock_, last_input_ms_, so now_ms() already
// has its clock here; reordering them would break that.
FakeInputSampler::FakeInputSampler() : clock_(own_clock_), last_input_ms_(now_ms()) {}

FakeInputSampler::FakeInputSampler(const Clock& clock) : clock_(clock), last_input_ms_(now_ms()) {}

std::uint64_t FakeInputSampler::now_ms() const {
  const auto ms = time::to_epoch_ms(clock_.now());
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

std::optional<ActiveAppWindow> FakeInputSampler::active_app_window() {
  std::lock_guard lock(mutex_);
  return frontmost_;
}

std::expected<void, std::string> FakeInputSampler::idle_source() {
  std::lock_guard lock(mutex_);
  if (!available_) return std::unexpected(std::string(kFakeIdleSourceGone));
  return {};
}

IdleReading FakeInputSampler::idle_ms() {
  std::lock_guard lock(mutex_);
  // A missing source outranks a failing read, and both outrank hold.
  if (!available_) return std::unexpected(IdleGap{IdleGapKind::SourceGone, kFakeIdleSourceGone});
  if (failing_) return std::unexpected(IdleGap{IdleGapKind::Failed, "the test failed this read"});
  if (hold_) return 0;
  const std::uint64_t now = now_ms();
  return now > last_input_ms_ ? now - last_input_ms_ : 0;
}

std::uint64_t FakeInputSampler::set_input(std::uint64_t idle_ms, bool hold, bool available) {
  std::lock_guard lock(mutex_);
  const std::uint64_t now = now_ms();
  // At now 10000 an idle time of 3000 stores 7000; one of 12000 stores 0 instead of wrapping
  // around below zero.
  last_input_ms_ = idle_ms < now ? now - idle_ms : 0;
  hold_ = hold;
  available_ = available;
  return last_input_ms_;
}

void FakeInputSampler::set_frontmost(std::optional<ActiveAppWindow> window) {
  std::lock_guard lock(mutex_);
  frontmost_ = std::move(window);
}

std::optional<ScreenPoint> FakeInputSampler::foreground_anchor() {
  std::lock_guard lock(mutex_);
  return anchor_;
}

void FakeInputSampler::set_anchor(std::optional<ScreenPoint> point) {
  std::lock_guard lock(mutex_);
  anchor_ = point;
}

void FakeInputSampler::set_failing(bool failing) {
  std::lock_guard lock(mutex_);
  failing_ = failing;
}

}  // namespace zendaro::platform
