/*
 * Models a tray as a table of known items and an ordered list of the ids in the menu. build()
 * fills both once; later changes go through begin_operation(), which applies the planned failure
 * and the id check before an item or the list is altered. Clicks are checked under the mutex, and
 * the handlers given to build() run after it is released.
 */
#include "platform/fake/tray.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace zendaro::platform {

// The returned menu is this same object, so it lives no longer than the tray.
std::expected<TrayMenu*, std::string> FakeTray::build(const TraySpec& spec, MenuHandler on_menu,
                                                          IconHandler on_icon) {
  std::lock_guard lock(mutex_);
  if (built_) return std::unexpected(std::string("the tray was already built"));
  built_ = true;
  id_ = spec.id;
  tooltip_ = spec.tooltip;
  for (const auto& item : spec.fixed) {
    items_[item.id] = Item{item.text, item.enabled, item.separator};
    menu_.push_back(item.id);
  }
  // Detached items are known but not in menu_, so their text and flag can be changed before
  // insert_item() puts them there.
  for (const auto& item : spec.detached) items_[item.id] = Item{item.text, item.enabled, item.separator};
  on_menu_ = std::move(on_menu);
  on_icon_ = std::move(on_icon);
  return this;
}

// The planned failure is consumed before the id is looked up, so a call with an unknown id uses it
// up too. The count rises before insert_item() and remove_item() check the menu itself.
PortStatus FakeTray::begin_operation(std::string_view id) {
  if (next_failure_) {
    auto text = std::move(*next_failure_);
    next_failure_.reset();
    return std::unexpected(std::move(text));
  }
  if (!items_.contains(id)) return std::unexpected(fmt::format("no tray menu item with id {}", id));
  ++operations_;
  return {};
}

PortStatus FakeTray::set_item_text(std::string_view id, std::string_view text) {
  std::lock_guard lock(mutex_);
  if (auto ok = begin_operation(id); !ok) return ok;
  items_.find(id)->second.text = std::string(text);
  return {};
}

PortStatus FakeTray::set_item_enabled(std::string_view id, bool enabled) {
  std::lock_guard lock(mutex_);
  if (auto ok = begin_operation(id); !ok) return ok;
  items_.find(id)->second.enabled = enabled;
  return {};
}

PortStatus FakeTray::insert_item(std::string_view id, std::size_t position) {
  std::lock_guard lock(mutex_);
  if (auto ok = begin_operation(id); !ok) return ok;
  if (std::find(menu_.begin(), menu_.end(), id) != menu_.end()) {
    return std::unexpected(fmt::format("tray menu item {} is already in the menu", id));
  }
  // A position past the end appends: with 3 items in the menu, position 10 becomes 3.
  menu_.insert(menu_.begin() + static_cast<std::ptrdiff_t>(std::min(position, menu_.size())), std::string(id));
  return {};
}

PortStatus FakeTray::remove_item(std::string_view id) {
  std::lock_guard lock(mutex_);
  if (auto ok = begin_operation(id); !ok) return ok;
  auto it = std::find(menu_.begin(), menu_.end(), id);
  if (it == menu_.end()) return std::unexpected(fmt::format("tray menu item {} is not in the menu", id));
  menu_.erase(it);
  return {};
}

nlohmann::json FakeTray::dump() const {
  std::lock_guard lock(mutex_);
  nlohmann::json items = nlohmann::json::array();
  for (const auto& id : menu_) {
    // The lookup cannot miss: an id enters menu_ only once it is in items_, and nothing is erased
    // from items_.
    const Item& item = items_.find(id)->second;
    if (item.separator) {
      items.push_back({{"id", id}, {"separator", true}});
    } else {
      items.push_back({{"id", id}, {"text", item.text}, {"enabled", item.enabled}});
    }
  }
  return {{"built", built_}, {"id", id_}, {"tooltip", tooltip_}, {"items", std::move(items)}};
}

std::vector<std::string> FakeTray::menu_ids() const {
  std::lock_guard lock(mutex_);
  return menu_;
}

PortStatus FakeTray::click(std::string_view id) {
  MenuHandler handler;
  {
    std::lock_guard lock(mutex_);
    auto it = items_.find(id);
    // A detached item is in items_ but still refused, since a person would not see it.
    if (it == items_.end() || std::find(menu_.begin(), menu_.end(), id) == menu_.end()) {
      return std::unexpected(fmt::format("tray menu item {} is not in the menu", id));
    }
    if (it->second.separator || !it->second.enabled) {
      return std::unexpected(fmt::format("tray menu item {} cannot be clicked", id));
    }
    handler = on_menu_;
  }
  // Outside the lock: the handler may update this menu.
  if (handler) handler(std::string(id));
  return {};
}

void FakeTray::click_icon(MouseButton button, ButtonState state) {
  IconHandler handler;
  {
    std::lock_guard lock(mutex_);
    // Copied out as in click(): the handler may call back into the tray, whose mutex is not
    // recursive.
    handler = on_icon_;
  }
  if (handler) handler(button, state);
}

std::size_t FakeTray::operation_count() const {
  std::lock_guard lock(mutex_);
  return operations_;
}

void FakeTray::fail_next_operation(std::string text) {
  std::lock_guard lock(mutex_);
  next_failure_ = std::move(text);
}

}  // namespace zendaro::platform
