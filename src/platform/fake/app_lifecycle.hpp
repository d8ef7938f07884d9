#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/app_lifecycle.hpp"

namespace zendaro::platform {

// Keeps the first quit status; the owner ends its loop in on_quit. A restart is only counted:
// the test host keeps running so a test can read the count.
class FakeLifecycle final : public AppLifecycle {
 public:
  void quit(int status) override;
  Status restart_ready() const override;
  Status restart() override;
  std::optional<int> quit_status;
  int restarts = 0;
  // Set by a test to make the restart target unusable.
  std::optional<std::string> restart_refusal;
  std::function<void(int)> on_quit;
};

}  // namespace zendaro::platform
