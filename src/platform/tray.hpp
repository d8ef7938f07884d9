#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/port_status.hpp"

namespace zendaro::platform {

struct TrayItemSpec {
  std::string id;
  std::string text;  // ignored for separators
  bool enabled = true;
  bool separator = false;
};

struct TraySpec {
  std::string id;
  std::string tooltip;
  std::vector<TrayItemSpec> fixed;     // appended in this order and never changed
  std::vector<TrayItemSpec> detached;  // created aside, inserted and removed later by id
};

enum class MouseButton { Left, Middle, Right };
enum class ButtonState { Down, Up };

// The menu of the tray icon. Items are addressed by their id; a removed item stays alive so
// it can be inserted again.
class TrayMenu {
 public:
  virtual ~TrayMenu() = default;
  virtual PortStatus set_item_text(std::string_view id, std::string_view text) = 0;
  virtual PortStatus set_item_enabled(std::string_view id, bool enabled) = 0;
  // position 0 is the top of the menu.
  virtual PortStatus insert_item(std::string_view id, std::size_t position) = 0;
  virtual PortStatus remove_item(std::string_view id) = 0;
};

// The tray icon with its menu. Both handlers run on the main thread.
class Tray {
 public:
  using MenuHandler = std::function<void(const std::string& item_id)>;
  using IconHandler = std::function<void(MouseButton button, ButtonState state)>;

  virtual ~Tray() = default;
  // Builds the icon and its menu once; the menu lives as long as the port.
  virtual std::expected<TrayMenu*, std::string> build(const TraySpec& spec, MenuHandler on_menu,
                                                          IconHandler on_icon) = 0;
};

}  // namespace zendaro::platform
