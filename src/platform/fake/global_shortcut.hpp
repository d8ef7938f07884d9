#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/global_shortcut.hpp"

namespace zendaro::platform {

// The global shortcut of the test host: presses come from the control socket (shortcut.press)
// and reach the app only while the combination is registered, as on a desktop.
class FakeGlobalShortcut final : public GlobalShortcut {
 public:
  static constexpr std::string_view kTakenText = "the key combination is already taken by another application";

  void set_handler(Handler handler) override;
  bool is_registered(std::string_view accelerator) const override;
  PortStatus register_shortcut(std::string_view accelerator) override;
  PortStatus unregister_shortcut(std::string_view accelerator) override;

  // The next registration fails with this text, as when another program holds the keys.
  void fail_next_registration(std::string text = std::string(kTakenText));
  // Delivers a press (or release) of a registered combination; false when none is registered.
  bool press(std::string_view accelerator, ShortcutState state = ShortcutState::Pressed);
  std::set<std::string, std::less<>> registered() const;

 private:
  mutable std::mutex mutex_;
  Handler handler_;
  std::set<std::string, std::less<>> registered_;
  std::optional<std::string> next_failure_;
};

}  // namespace zendaro::platform
