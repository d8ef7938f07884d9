/*
 * Translates control ops into calls on the fake tray and the fake global shortcut, and their
 * results back into JSON. An answer has two layers: the outer optional tells whether the op
 * belongs here, the inner result whether it worked. Nothing is kept between calls; the state lives
 * in the two fakes.
 */
#include "app/testhost/quick_actions_control.hpp"

#include "platform/fake/global_shortcut.hpp"
#include "platform/fake/tray.hpp"
#include "services/quick_actions.hpp"
#include "util/json_fields.hpp"

namespace zendaro::testhost {

namespace {
using platform::ButtonState;
using platform::MouseButton;
using platform::ShortcutState;
}  // namespace

using json_fields::text_field;

ControlAnswer handle_quick_actions_control(std::string_view op, const nlohmann::json& message, platform::FakeTray& tray,
                                           platform::FakeGlobalShortcut& shortcut) {
  using Answer = ControlResult;
  if (op == "tray.dump") return Answer(tray.dump());
  if (op == "tray.click") {
    auto id = text_field(message, "item");
    // "item" wins when both keys are given; "id" is only a fallback.
    if (!id) id = text_field(message, "id");
    if (!id) return Answer(std::unexpected(std::string("tray.click needs the item's id as text in \"item\"")));
    if (auto clicked = tray.click(*id); !clicked) return Answer(std::unexpected(clicked.error()));
    return Answer(nlohmann::json(nullptr));
  }
  if (op == "tray.clickIcon") {
    const std::string button = text_field(message, "button").value_or("left");
    MouseButton which = MouseButton::Left;
    if (button == "middle") {
      which = MouseButton::Middle;
    } else if (button == "right") {
      which = MouseButton::Right;
    } else if (button != "left") {
      // Refused before either half of the click reaches the tray.
      return Answer(std::unexpected("unknown mouse button " + button));
    }
    // One click is a press followed by a release, so the tray sees both states in that order.
    tray.click_icon(which, ButtonState::Down);
    tray.click_icon(which, ButtonState::Up);
    return Answer(nlohmann::json(nullptr));
  }
  if (op == "shortcut.press") {
    const std::string accelerator = text_field(message, "accelerator").value_or(std::string(kShortcutAccelerator));
    // value() throws on anything but an object, hence the test before it; without the key the op
    // counts as a press.
    const bool released = message.is_object() && message.value("released", false);
    const bool delivered =
        shortcut.press(accelerator, released ? ShortcutState::Released : ShortcutState::Pressed);
    // An undelivered press is still a successful op: the caller reads false instead of getting an
    // error.
    return Answer(nlohmann::json{{"delivered", delivered}});
  }
  if (op == "shortcut.failNextRegistration") {
    shortcut.fail_next_registration(
        text_field(message, "error").value_or(std::string(platform::FakeGlobalShortcut::kTakenText)));
    return Answer(nlohmann::json(nullptr));
  }
  return std::nullopt;
}

}  // namespace zendaro::testhost
