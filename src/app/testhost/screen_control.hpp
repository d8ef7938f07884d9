#pragma once

#include "app/testhost/control_answer.hpp"

#include <string_view>

namespace zendaro::platform {
class FakeScreen;
class FakeWindowManager;
}

namespace zendaro::testhost {

inline constexpr std::string_view kScreenSetCompositedArgsText = "screen.setComposited needs args.composited (a boolean)";
inline constexpr std::string_view kMonitorsSetArgsText =
    "monitors.set needs args.monitors: a list of {x, y, width, height, workArea?, scaleFactor?, name?, primary?}";
inline constexpr std::string_view kPointerSetArgsText = "pointer.set needs args.x and args.y (finite numbers), or x null";

// The test host's control op for the display: whether a compositing manager runs.
//   "screen.setComposited" {composited} -> null
// Returns nullopt for any other op.
ControlAnswer handle_screen_control(std::string_view op, const nlohmann::json& args, platform::FakeScreen& screen);

// The monitors the fake window manager reports, in the form the "monitors" shell op answers
// (physical pixels; the work area a rectangle, the whole monitor when null or left out; scale 1
// when left out). A primary one comes first.
//   "monitors.set" {monitors: [...]} -> null
// Where the person's pointer is, in physical pixels (x null: none), as "cursorPosition" answers it;
// windows watched for its reach hear of it.
//   "pointer.set" {x, y} -> null
ControlAnswer handle_monitor_control(std::string_view op, const nlohmann::json& args, platform::FakeWindowManager& windows);

}  // namespace zendaro::testhost
