#pragma once

#include <string_view>

#include "errors/error.hpp"

namespace zendaro {

class Registry;

inline constexpr std::string_view kNoScreenCaptureSettingsText =
    "This platform has no screen recording permission, so there are no settings to open";

inline constexpr std::string_view kAlreadyClosingText = "The app is already closing";
// The exit status when the restart's exec fails after the stores were closed for it.
inline constexpr int kRestartFailedStatus = 1;

// The window and platform helpers: active window, anchors, text scale, transparency repair,
// widget stacking, pointer and log, restart, screen capture.
Status register_app_window_commands(Registry& registry);

}  // namespace zendaro
