#pragma once

#include "app/testhost/control_answer.hpp"

#include <string_view>

namespace zendaro::platform {
class FakeTray;
class FakeGlobalShortcut;
}  // namespace zendaro::platform

namespace zendaro::testhost {

// The test host's control ops for what a person does with the tray and the keyboard:
//   "tray.dump"                     -> the menu as FakeTray::dump shows it
//   "tray.click" {item}             -> null, or an error when the item cannot be clicked
//   "tray.clickIcon" {button?}      -> null; button "left" (default), "middle" or "right"
//   "shortcut.press" {accelerator?, released?} -> {"delivered": bool}
//   "shortcut.failNextRegistration" {error?}   -> null
// Returns nullopt for any other op, so the host can try its own.
ControlAnswer handle_quick_actions_control(std::string_view op, const nlohmann::json& message, platform::FakeTray& tray,
                                           platform::FakeGlobalShortcut& shortcut);

}  // namespace zendaro::testhost
