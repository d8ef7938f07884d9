#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/port_status.hpp"

namespace zendaro::platform {

enum class ShortcutState { Pressed, Released };

// One system-wide key combination at a time, in the platform's accelerator syntax
// ("<Control><Alt><Shift>L"). The handler may be called from any thread.
class GlobalShortcut {
 public:
  using Handler = std::function<void(const std::string& accelerator, ShortcutState state)>;

  virtual ~GlobalShortcut() = default;
  virtual void set_handler(Handler handler) = 0;
  virtual bool is_registered(std::string_view accelerator) const = 0;
  virtual PortStatus register_shortcut(std::string_view accelerator) = 0;
  virtual PortStatus unregister_shortcut(std::string_view accelerator) = 0;
};

}  // namespace zendaro::platform
