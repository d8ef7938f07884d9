#pragma once

#include <optional>
#include <string>

#include "platform/launch_at_login.hpp"

namespace zendaro::platform {

// Remembers whether it is on and how often it was switched; `failure` makes every call fail.
class FakeLaunchAtLogin final : public LaunchAtLogin {
 public:
  Result<bool> is_enabled() override;
  Status enable() override;
  Status disable() override;

  bool enabled = false;
  int enables = 0;
  int disables = 0;
  std::optional<std::string> failure;
};

}  // namespace zendaro::platform
