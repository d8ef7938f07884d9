#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/input_sampler.hpp"

namespace zendaro::platform {

// Idle time from the MIT-SCREEN-SAVER extension and the window in front from EWMH
// (_NET_ACTIVE_WINDOW, else the top of _NET_CLIENT_LIST_STACKING; _NET_WM_NAME, WM_CLASS,
// _NET_WM_PID and the owner's /proc/PID/exe), on one X connection of its own, never GTK's,
// opened on first use. Wayland offers neither to an app (XWayland sees only X clients), so
// there it answers none and has no idle source. While the screen is locked it answers no
// window: the X screen saver is on, or the session's screen saver service says it is active.
class X11InputSampler final : public InputSampler {
 public:
  X11InputSampler();
  ~X11InputSampler() override;
  X11InputSampler(const X11InputSampler&) = delete;
  X11InputSampler& operator=(const X11InputSampler&) = delete;

  std::optional<ActiveAppWindow> active_app_window() override;
  std::expected<void, std::string> idle_source() override;
  IdleReading idle_ms() override;
  // The centre of _NET_ACTIVE_WINDOW's frame (its _NET_FRAME_EXTENTS around it) in root pixels.
  std::optional<ScreenPoint> foreground_anchor() override;
  void close() override;

  struct Connection;
  struct ScreenSaverWatch;

 private:
  // Under mutex_: the connection, opened on the first call; nullptr with unavailable_ set.
  Connection* connection_locked();

  // One connection for the sampler thread's idle reads and the main thread's window probes.
  std::mutex mutex_;
  std::unique_ptr<Connection> connection_;
  std::optional<std::string> unavailable_;
  bool tried_ = false;
  bool closed_ = false;
  std::shared_ptr<ScreenSaverWatch> watch_;
};

}  // namespace zendaro::platform
