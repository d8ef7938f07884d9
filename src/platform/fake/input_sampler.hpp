#pragma once

#include <optional>

#include "platform/input_sampler.hpp"

namespace zendaro::platform {

// Answers whatever window the test puts in front.
class FakeInputSampler final : public InputSampler {
 public:
  std::optional<ActiveAppWindow> active_app_window() override { return active; }
  std::optional<ActiveAppWindow> active;
};

}  // namespace zendaro::platform
