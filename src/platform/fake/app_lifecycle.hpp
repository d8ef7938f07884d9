#pragma once

#include <functional>
#include <optional>

#include "platform/app_lifecycle.hpp"

namespace zendaro::platform {

// Keeps the first quit status; the owner ends its loop in on_quit.
class FakeLifecycle final : public AppLifecycle {
 public:
  void quit(int status) override;
  Status restart() override;
  std::optional<int> quit_status;
  int restarts = 0;
  std::function<void(int)> on_quit;
};

}  // namespace zendaro::platform
