#pragma once

#include <functional>

namespace zendaro::platform {

// SIGTERM (a logout, `kill`) and SIGINT (Ctrl+C in a terminal) take the tray's Quit path, so
// the main window stops and saves a running session before the process ends. The callback
// runs on the GLib main loop, never inside a signal handler.
void watch_quit_signals(std::function<void()> on_quit);

}  // namespace zendaro::platform
