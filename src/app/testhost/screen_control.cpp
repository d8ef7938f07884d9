#include "app/testhost/screen_control.hpp"

#include "platform/fake/screen.hpp"

namespace zendaro::testhost {

ControlAnswer handle_screen_control(std::string_view op, const nlohmann::json& args, platform::FakeScreen& screen) {
  if (op != "screen.setComposited") return std::nullopt;
  if (!args.is_object() || !args.contains("composited") || !args["composited"].is_boolean()) {
    return std::unexpected(std::string(kScreenSetCompositedArgsText));
  }
  screen.set_composited(args["composited"].get<bool>());
  return nlohmann::json(nullptr);
}

}  // namespace zendaro::testhost
