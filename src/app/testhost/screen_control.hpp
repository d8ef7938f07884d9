#pragma once

#include "app/testhost/control_answer.hpp"

#include <string_view>

namespace zendaro::platform {
class FakeScreen;
}

namespace zendaro::testhost {

inline constexpr std::string_view kScreenSetCompositedArgsText = "screen.setComposited needs args.composited (a boolean)";

// The test host's control op for the display: whether a compositing manager runs.
//   "screen.setComposited" {composited} -> null
// Returns nullopt for any other op.
ControlAnswer handle_screen_control(std::string_view op, const nlohmann::json& args, platform::FakeScreen& screen);

}  // namespace zendaro::testhost
