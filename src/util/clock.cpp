/*
 * Supplies real time and time that moves only by hand. The manual clock keeps wall time and
 * elapsed time under one mutex: a sleeper takes its deadline from the elapsed time, advance()
 * moves both and wakes the sleepers, and set() changes wall time alone. One condition variable
 * serves both directions, sleepers waiting for time and wait_for_sleepers() waiting for sleepers.
 */
#include "util/clock.hpp"

#include <thread>

namespace zendaro {

time::Timestamp SystemClock::now() const { return time::now(); }

Clock::SteadyPoint SystemClock::steady_now() const { return std::chrono::steady_clock::now(); }

void SystemClock::sleep_for(Duration duration) { std::this_thread::sleep_for(duration); }

bool SystemClock::sleep_unless_stopped(Duration duration, std::stop_token stop) {
  // These are local because no other thread shares them; they only give the stop token a timed
  // wait to interrupt.
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  // Nothing but the stop request ever notifies it, so a wake before the deadline is the stop.
  wake.wait_for(lock, stop, duration, [] { return false; });
  return !stop.stop_requested();
}

ManualClock::ManualClock(time::Timestamp start) : wall_(start) {}

time::Timestamp ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return wall_;
}

Clock::SteadyPoint ManualClock::steady_now() const {
  std::lock_guard lock(mutex_);
  return SteadyPoint{std::chrono::duration_cast<SteadyPoint::duration>(elapsed_)};
}

void ManualClock::sleep_for(Duration duration) {
  std::unique_lock lock(mutex_);
  // Taken under the lock, so an advance() cannot slip in before the wait begins. With 5 s elapsed,
  // a 3 s sleep ends at 8 s.
  const Duration deadline = elapsed_ + duration;
  ++sleepers_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return elapsed_ >= deadline; });
  --sleepers_;
  changed_.notify_all();
}

bool ManualClock::sleep_unless_stopped(Duration duration, std::stop_token stop) {
  std::unique_lock lock(mutex_);
  const Duration deadline = elapsed_ + duration;
  ++sleepers_;
  changed_.notify_all();
  const bool slept = changed_.wait(lock, stop, [&] { return elapsed_ >= deadline; });
  --sleepers_;
  changed_.notify_all();
  // A stop that arrives together with the deadline still counts as stopped.
  return slept && !stop.stop_requested();
}

bool ManualClock::advance(Duration duration) {
  {
    std::lock_guard lock(mutex_);
    // Both sums are checked before either is stored, so a refusal leaves both clocks as they were.
    Duration::rep elapsed = 0;
    time::Timestamp::rep wall = 0;
    if (__builtin_add_overflow(elapsed_.count(), duration.count(), &elapsed) ||
        __builtin_add_overflow(wall_.time_since_epoch().count(), duration.count(), &wall)) {
      return false;
    }
    elapsed_ = Duration{elapsed};
    wall_ = time::Timestamp{time::Timestamp::duration{wall}};
  }
  changed_.notify_all();
  return true;
}

void ManualClock::set(time::Timestamp instant) {
  // Sleepers need no wake here, as their deadlines are in elapsed time.
  std::lock_guard lock(mutex_);
  wall_ = instant;
}

bool ManualClock::wait_for_sleepers(int count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return sleepers_ >= count; });
}

}  // namespace zendaro
