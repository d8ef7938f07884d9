#pragma once

#include <set>
#include <string>

#include "platform/global_shortcut.hpp"

namespace zendaro::platform {

// System-wide key combinations through libkeybinder (X11 key grabs). Under Wayland or without
// a display every registration fails with a text the settings can show. Main thread only;
// call after GTK is initialised.
class KeybinderShortcut final : public GlobalShortcut {
 public:
  KeybinderShortcut() = default;
  ~KeybinderShortcut() override;
  KeybinderShortcut(const KeybinderShortcut&) = delete;
  KeybinderShortcut& operator=(const KeybinderShortcut&) = delete;

  void set_handler(Handler handler) override;
  bool is_registered(std::string_view accelerator) const override;
  PortStatus register_shortcut(std::string_view accelerator) override;
  PortStatus unregister_shortcut(std::string_view accelerator) override;

 private:
  static void on_key(const char* keystring, void* self);

  Handler handler_;
  std::set<std::string, std::less<>> registered_;
};

}  // namespace zendaro::platform
