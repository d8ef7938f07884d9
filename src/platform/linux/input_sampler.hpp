#pragma once

#include "platform/input_sampler.hpp"

namespace zendaro::platform {

// The window in front from EWMH (_NET_ACTIVE_WINDOW, _NET_WM_NAME, _NET_WM_PID, WM_CLASS) and
// the owner's /proc/PID/exe. Wayland offers nothing of the kind: there it answers none.
class X11InputSampler final : public InputSampler {
 public:
  std::optional<ActiveAppWindow> active_app_window() override;
};

}  // namespace zendaro::platform
