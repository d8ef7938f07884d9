#pragma once

#include <glib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/app_lifecycle.hpp"

namespace zendaro::platform {

// Quits the GLib main loop with a status; restarts by executing target, the install path or the
// program's own file as read at start-up (after an update /proc/self/exe names the old, deleted
// file).
class GtkLifecycle final : public AppLifecycle {
 public:
  GtkLifecycle(GMainLoop* loop, std::vector<std::string> argv, std::filesystem::path target)
      : loop_(loop), argv_(std::move(argv)), target_(std::move(target)) {}
  void quit(int status) override;
  Status restart_ready() const override;
  Status restart() override;
  int status() const { return status_; }

 private:
  GMainLoop* loop_;
  std::vector<std::string> argv_;
  std::filesystem::path target_;
  int status_ = 0;
  bool quitting_ = false;
};

}  // namespace zendaro::platform
