#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "errors/error.hpp"

namespace zendaro {

class Registry;

inline constexpr std::uintmax_t kWidgetLogTrimAbove = 524288;  // 512 KiB
inline constexpr std::size_t kWidgetLogKeep = 262144;          // 256 KiB
inline constexpr std::string_view kNoScreenCaptureSettingsText =
    "This platform has no screen recording permission, so there are no settings to open";

// The part of a widget log to keep when it has grown past 512 KiB: what follows the first line
// feed of its last 256 KiB (all of those bytes when they hold no line feed). None: keep it all.
std::optional<std::string_view> widget_log_kept_tail(std::string_view contents);

// Trims the log if it grew too large, then appends the line cleaned to one line.
Status append_widget_log_line(const std::filesystem::path& file, std::string_view line);

// The window and platform helpers: active window, anchors, text scale, transparency repair,
// widget stacking, pointer and log, restart, screen capture.
Status register_app_window_commands(Registry& registry);

}  // namespace zendaro
