#pragma once

#include "errors/error.hpp"

namespace zendaro::platform {

// Ending or restarting the running program, from the main thread.
class AppLifecycle {
 public:
  virtual ~AppLifecycle() = default;
  // Leaves the event loop; the program then ends with the status.
  virtual void quit(int status) = 0;
  // Whether restart() has something to start; asked before anything is closed for it.
  virtual Status restart_ready() const { return {}; }
  // Starts the program afresh in place of this process. Returns only if that failed.
  virtual Status restart() = 0;
};

}  // namespace zendaro::platform
