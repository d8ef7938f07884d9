#pragma once

#include <functional>
#include <memory>

namespace zendaro::platform {

// SIGTERM (a logout, `kill`) and SIGINT (Ctrl+C in a terminal) take the tray's Quit path, so
// the main window stops and saves a running session before the process ends. The callback
// runs on the GLib main loop, never inside a signal handler. Watching stops when the returned
// handle goes away; the default signal behaviour does not come back.
class QuitSignalWatch {
 public:
  explicit QuitSignalWatch(std::function<void()> on_quit);
  ~QuitSignalWatch();
  QuitSignalWatch(const QuitSignalWatch&) = delete;
  QuitSignalWatch& operator=(const QuitSignalWatch&) = delete;

 private:
  struct Source;
  // Declared before the sources, so it outlives them.
  std::function<void()> on_quit_;
  std::unique_ptr<Source> term_;
  std::unique_ptr<Source> interrupt_;
};

}  // namespace zendaro::platform
