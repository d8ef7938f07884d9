#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace zendaro::platform {
class FakeScreen;
}

namespace zendaro::testhost {

inline constexpr std::string_view kScreenSetCompositedArgsText = "screen.setComposited needs args.composited (a boolean)";

// The test host's control op for the display: whether a compositing manager runs.
//   "screen.setComposited" {composited} -> null
// Returns nullopt for any other op.
std::optional<std::expected<nlohmann::json, std::string>> handle_screen_control(std::string_view op,
                                                                                const nlohmann::json& args,
                                                                                platform::FakeScreen& screen);

}  // namespace zendaro::testhost
