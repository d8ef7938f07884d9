#pragma once

#include <glib.h>

#include <string>
#include <vector>

#include "platform/app_lifecycle.hpp"

namespace zendaro::platform {

// Quits the GLib main loop with a status; restarts by executing the same program again.
class GtkLifecycle final : public AppLifecycle {
 public:
  GtkLifecycle(GMainLoop* loop, std::vector<std::string> argv) : loop_(loop), argv_(std::move(argv)) {}
  void quit(int status) override;
  Status restart() override;
  int status() const { return status_; }

 private:
  GMainLoop* loop_;
  std::vector<std::string> argv_;
  int status_ = 0;
  bool quitting_ = false;
};

}  // namespace zendaro::platform
