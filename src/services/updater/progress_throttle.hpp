#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

namespace zendaro::updater {

// Progress reaches the page at most ten times a second: chunks in between are summed into the
// next report, and what is left is flushed before "Finished".
class ProgressThrottle {
 public:
  using Point = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds kInterval{100};

  // The bytes to report now, or nullopt while the last report is younger than the interval.
  std::optional<std::uint64_t> add(std::uint64_t bytes, Point now) {
    pending_ += bytes;
    if (last_ && now - *last_ < kInterval) return std::nullopt;
    last_ = now;
    return std::exchange(pending_, 0);
  }
  std::optional<std::uint64_t> flush() {
    if (pending_ == 0) return std::nullopt;
    return std::exchange(pending_, 0);
  }

 private:
  std::optional<Point> last_;
  std::uint64_t pending_ = 0;
};

}  // namespace zendaro::updater
