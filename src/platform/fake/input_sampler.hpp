#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/input_sampler.hpp"
#include "util/clock.hpp"

namespace zendaro::platform {

inline constexpr const char* kFakeIdleSourceGone = "the test removed the idle time source";

// Answers whatever input and window the test scripts. The last input is an instant on the
// given clock, so the reading grows as that clock moves, as the system's would.
class FakeInputSampler final : public InputSampler {
 public:
  // Without a clock it reads the system's, as the test host's sampler does.
  FakeInputSampler();
  explicit FakeInputSampler(const Clock& clock);

  std::optional<ActiveAppWindow> active_app_window() override;
  std::expected<void, std::string> idle_source() override;
  IdleReading idle_ms() override;

  // The last input idle_ms ago; hold keeps the reading at 0 (typing on) until the next call;
  // available false takes the source away, as a Wayland session has none. Answers the
  // instant of that input in epoch ms.
  std::uint64_t set_input(std::uint64_t idle_ms, bool hold, bool available);
  void set_frontmost(std::optional<ActiveAppWindow> window);
  std::optional<ScreenPoint> foreground_anchor() override;
  void set_anchor(std::optional<ScreenPoint> point);
  // The next reads fail (a lost request) until cleared; the source stays.
  void set_failing(bool failing);

 private:
  std::uint64_t now_ms() const;

  SystemClock own_clock_;
  const Clock& clock_;
  mutable std::mutex mutex_;
  std::uint64_t last_input_ms_;
  bool hold_ = false;
  bool available_ = true;
  bool failing_ = false;
  std::optional<ActiveAppWindow> frontmost_;
  std::optional<ScreenPoint> anchor_;
};

}  // namespace zendaro::platform
