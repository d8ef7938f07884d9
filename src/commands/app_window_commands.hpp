#pragma once

#include <string_view>

#include "errors/error.hpp"

namespace zendaro {

class Registry;

inline constexpr std::string_view kNoScreenCaptureSettingsText =
    "This platform has no screen recording permission, so there are no settings to open";

// The window and platform helpers: active window, anchors, text scale, transparency repair,
// widget stacking, pointer and log, restart, screen capture.
Status register_app_window_commands(Registry& registry);

}  // namespace zendaro
