#include "platform/linux/global_shortcut.hpp"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <keybinder.h>

#include <fmt/format.h>

namespace zendaro::platform {

namespace {

constexpr std::string_view kNoX11Text =
    "global shortcuts need an X11 session; this desktop does not offer one to applications";

bool x11_display() {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display);
#else
  return false;
#endif
}

void init_once() {
  static const bool initialised = [] {
    keybinder_init();
    // Cooked matching counts Shift as used up by the letter's level, so a combination with
    // <Shift> (ours has one) never matches its own presses. Raw matching compares keycode and
    // modifiers as grabbed.
    keybinder_set_use_cooked_accelerators(FALSE);
    return true;
  }();
  (void)initialised;
}

}  // namespace

KeybinderShortcut::~KeybinderShortcut() {
  for (const auto& accelerator : registered_) keybinder_unbind(accelerator.c_str(), &KeybinderShortcut::on_key);
}

void KeybinderShortcut::set_handler(Handler handler) { handler_ = std::move(handler); }

bool KeybinderShortcut::is_registered(std::string_view accelerator) const {
  return registered_.contains(accelerator);
}

PortStatus KeybinderShortcut::register_shortcut(std::string_view accelerator) {
  if (!x11_display()) return std::unexpected(std::string(kNoX11Text));
  init_once();
  if (!keybinder_supported()) return std::unexpected(std::string(kNoX11Text));
  const std::string keys(accelerator);
  if (!keybinder_bind(keys.c_str(), &KeybinderShortcut::on_key, this)) {
    return std::unexpected(fmt::format(
        "{} could not be registered: another program holds the key combination or the X server refused it",
        accelerator));
  }
  registered_.insert(keys);
  return {};
}

PortStatus KeybinderShortcut::unregister_shortcut(std::string_view accelerator) {
  auto it = registered_.find(accelerator);
  if (it == registered_.end()) return std::unexpected(fmt::format("{} is not registered", accelerator));
  keybinder_unbind(it->c_str(), &KeybinderShortcut::on_key);
  registered_.erase(it);
  return {};
}

void KeybinderShortcut::on_key(const char* keystring, void* self) {
  auto* shortcut = static_cast<KeybinderShortcut*>(self);
  // Key grabs report presses only.
  if (shortcut->handler_ && keystring) shortcut->handler_(keystring, ShortcutState::Pressed);
}

}  // namespace zendaro::platform
