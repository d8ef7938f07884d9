#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "errors/error.hpp"

namespace zendaro {

inline constexpr std::uintmax_t kWidgetLogTrimAbove = 524288;  // 512 KiB
inline constexpr std::size_t kWidgetLogKeep = 262144;          // 256 KiB
inline constexpr std::string_view kWidgetLogFileName = "widget.log";
// One entry's bytes before its line feed, the marker included.
inline constexpr std::size_t kWidgetLogLineMax = 4096;
inline constexpr std::string_view kWidgetLogCutMarker = " [cut]";
inline constexpr std::string_view kWidgetLogLineHasNul = "Widget log line must not contain NUL characters";

// One log entry per line: every carriage return and line feed becomes one space.
std::string one_line(std::string_view text);

// The line as it is when it fits in kWidgetLogLineMax bytes; otherwise cut before a whole
// UTF-8 sequence and ended with the marker, within the same bound.
std::string cap_widget_log_line(std::string_view line);

// The part of a widget log to keep when it has grown past 512 KiB: what follows the first line
// feed of its last 256 KiB (all of those bytes when they hold no line feed). None: keep it all.
std::optional<std::string_view> widget_log_kept_tail(std::string_view contents);

// Trims the log if it grew too large, then appends the line cleaned to one line and capped.
// A line holding NUL is refused and nothing is written.
Status append_widget_log_line(const std::filesystem::path& file, std::string_view line);

// append_widget_log_line on widget.log in the app's log folder, made private when missing.
Status append_widget_log(std::string_view line);

}  // namespace zendaro
