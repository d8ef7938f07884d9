#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/tray.hpp"

namespace zendaro::platform {

// The tray of the test host: the menu as a list that tests read back (tray.dump) and click
// (tray.click) the way a person would.
class FakeTray final : public Tray, public TrayMenu {
 public:
  std::expected<TrayMenu*, std::string> build(const TraySpec& spec, MenuHandler on_menu,
                                                  IconHandler on_icon) override;

  PortStatus set_item_text(std::string_view id, std::string_view text) override;
  PortStatus set_item_enabled(std::string_view id, bool enabled) override;
  PortStatus insert_item(std::string_view id, std::size_t position) override;
  PortStatus remove_item(std::string_view id) override;

  // {"built", "id", "tooltip", "items": [{"id", "text", "enabled"} | {"id", "separator": true}]}
  nlohmann::json dump() const;
  // The ids in the menu, from the top.
  std::vector<std::string> menu_ids() const;
  // Like a person: only an item that is in the menu and enabled can be clicked.
  PortStatus click(std::string_view id);
  void click_icon(MouseButton button, ButtonState state);
  // Menu operations carried out so far (texts, flags, inserts, removes).
  std::size_t operation_count() const;
  // The next menu operation fails with this text.
  void fail_next_operation(std::string text);

 private:
  struct Item {
    std::string text;
    bool enabled = true;
    bool separator = false;
  };
  // Under mutex_: counts the operation, or consumes the planned failure.
  PortStatus begin_operation(std::string_view id);

  mutable std::mutex mutex_;
  bool built_ = false;
  std::string id_;
  std::string tooltip_;
  std::map<std::string, Item, std::less<>> items_;
  std::vector<std::string> menu_;
  MenuHandler on_menu_;
  IconHandler on_icon_;
  std::size_t operations_ = 0;
  std::optional<std::string> next_failure_;
};

}  // namespace zendaro::platform
