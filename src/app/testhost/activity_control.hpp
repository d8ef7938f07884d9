#pragma once

#include "app/testhost/control_answer.hpp"

#include <string_view>

namespace zendaro::platform {
class FakeInputSampler;
}

namespace zendaro::testhost {

inline constexpr std::string_view kInputSetArgsText =
    "input.set takes idleMs (a whole number of milliseconds, at least 0), hold and available (booleans)";
inline constexpr std::string_view kFrontmostSetArgsText =
    "frontmost.set needs args.window: null or {app_name (not empty), window_title, exe_path (text or null)}";
inline constexpr std::string_view kAnchorSetArgsText =
    "anchor.set needs args.point: null or [x, y], two whole numbers of 32 bits";

// The test host's control ops for the user's input and the window in front:
//   "input.set" {idleMs = 0, hold = false, available = true} -> {"at": epoch ms of that input}
//   "frontmost.set" {window: {app_name, window_title, exe_path} | null} -> null
//   "anchor.set" {point: [x, y] | null} -> null (the active window's frame centre, physical px)
// Returns nullopt for any other op.
ControlAnswer handle_activity_control(std::string_view op, const nlohmann::json& args,
                                      platform::FakeInputSampler& sampler);

}  // namespace zendaro::testhost
