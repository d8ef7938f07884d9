#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

#include "util/time.hpp"

namespace zendaro {

// Behaviour that waits (quit delay, re-check delays, checkpoints) goes through this so tests
// can move time by hand.
class Clock {
 public:
  using Duration = std::chrono::nanoseconds;
  using SteadyPoint = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;
  virtual time::Timestamp now() const = 0;
  virtual SteadyPoint steady_now() const = 0;
  virtual void sleep_for(Duration duration) = 0;
  // Like sleep_for, but a stop request ends the wait at once; false when it did.
  virtual bool sleep_unless_stopped(Duration duration, std::stop_token stop) = 0;
};

class SystemClock final : public Clock {
 public:
  time::Timestamp now() const override;
  SteadyPoint steady_now() const override;
  void sleep_for(Duration duration) override;
  bool sleep_unless_stopped(Duration duration, std::stop_token stop) override;
};

// Time stands still until advance(); sleepers wake when their deadline has been passed.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(time::Timestamp start = time::Timestamp{});

  time::Timestamp now() const override;
  SteadyPoint steady_now() const override;
  void sleep_for(Duration duration) override;
  bool sleep_unless_stopped(Duration duration, std::stop_token stop) override;

  // False, changing nothing, when either clock would pass the latest instant it can hold.
  bool advance(Duration duration);
  void set(time::Timestamp instant);
  // Blocks until at least `count` threads sleep on this clock (or the timeout passes).
  bool wait_for_sleepers(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5));

 private:
  mutable std::mutex mutex_;
  // _any: a stop request must wake a sleeper too.
  std::condition_variable_any changed_;
  time::Timestamp wall_;
  Duration elapsed_{0};
  int sleepers_ = 0;
};

}  // namespace zendaro
