#include "platform/linux/tray.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "platform/menu_label.hpp"
#include "util/log.hpp"

namespace zendaro::platform {

namespace {

constexpr const char* kItemIdKey = "zendaro-tray-item-id";
constexpr const char* kIconName = "zendaro-tray";
// Shown by tray hosts whose theme lacks anything better when the icon file cannot be written.
constexpr const char* kFallbackIconName = "appointment-soon";

// The candle of the app, drawn for a tray's 22 px cell.
constexpr std::string_view kIconSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="22" height="22" viewBox="0 0 22 22">
<path d="M11 1.5c2.6 3 3.6 5.2 3.6 6.9a3.6 3.6 0 0 1-7.2 0c0-1.7 1-3.9 3.6-6.9z" fill="#f5a524"/>
<path d="M11 5.2c1.1 1.5 1.6 2.6 1.6 3.4a1.6 1.6 0 0 1-3.2 0c0-.8.5-1.9 1.6-3.4z" fill="#fff1c9"/>
<rect x="7" y="12.5" width="8" height="8.5" rx="1.6" fill="#ece3d6"/>
<rect x="10.5" y="10.6" width="1" height="2.2" fill="#5b4a3a"/>
</svg>
)";

// Writes the icon unless the same bytes are already there; false when it cannot.
bool write_icon(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const auto path = folder / (std::string(kIconName) + ".svg");
  {
    std::ifstream existing(path, std::ios::binary);
    std::stringstream current;
    current << existing.rdbuf();
    if (existing && current.str() == kIconSvg) return true;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << kIconSvg;
  return static_cast<bool>(out);
}

}  // namespace

IndicatorTray::IndicatorTray(std::filesystem::path icon_folder) : icon_folder_(std::move(icon_folder)) {}

IndicatorTray::~IndicatorTray() {
  for (auto& [id, item] : items_) {
    if (item.widget) g_object_unref(item.widget);
  }
  if (menu_) g_object_unref(menu_);
  if (indicator_) g_object_unref(indicator_);
}

std::expected<GtkWidget*, std::string> IndicatorTray::make_item(const TrayItemSpec& spec) {
  GtkWidget* widget = spec.separator ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label("");
  if (!widget) return std::unexpected(fmt::format("could not create the tray menu item {}", spec.id));
  // Kept alive by us, so an item taken out of the menu can be put back.
  g_object_ref_sink(widget);
  g_object_set_data_full(G_OBJECT(widget), kItemIdKey, g_strdup(spec.id.c_str()), g_free);
  if (!spec.separator) {
    gtk_menu_item_set_use_underline(GTK_MENU_ITEM(widget), TRUE);
    gtk_menu_item_set_label(GTK_MENU_ITEM(widget), gtk_menu_label(spec.text).c_str());
    g_signal_connect(widget, "activate", G_CALLBACK(&IndicatorTray::on_activate), this);
  }
  gtk_widget_set_sensitive(widget, spec.enabled);
  gtk_widget_show(widget);
  items_[spec.id] = Item{widget, spec.separator, false};
  return widget;
}

std::expected<TrayMenu*, std::string> IndicatorTray::build(const TraySpec& spec, MenuHandler on_menu,
                                                               IconHandler on_icon) {
  if (indicator_) return std::unexpected(std::string("the tray was already built"));
  on_menu_ = std::move(on_menu);
  on_icon_ = std::move(on_icon);

  menu_ = gtk_menu_new();
  if (!menu_) return std::unexpected(std::string("could not create the tray menu"));
  g_object_ref_sink(menu_);
  for (const auto& item : spec.fixed) {
    auto widget = make_item(item);
    if (!widget) return std::unexpected(widget.error());
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), *widget);
    items_[item.id].in_menu = true;
  }
  for (const auto& item : spec.detached) {
    if (auto widget = make_item(item); !widget) return std::unexpected(widget.error());
  }

  if (!icon_folder_.empty() && write_icon(icon_folder_)) {
    // The file's own path as the icon name, not an icon theme path: with a theme path the
    // library's own fallback icon (no tray host) reads past the theme's search path and crashes.
    const auto icon = icon_folder_ / (std::string(kIconName) + ".svg");
    indicator_ = app_indicator_new(spec.id.c_str(), icon.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  } else {
    log::error("[quick-actions] could not write the tray icon into {}", icon_folder_.string());
    indicator_ = app_indicator_new(spec.id.c_str(), kFallbackIconName, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  }
  if (!indicator_) return std::unexpected(std::string("could not create the tray icon"));
  app_indicator_set_title(indicator_, spec.tooltip.c_str());
  app_indicator_set_menu(indicator_, GTK_MENU(menu_));
  if (!spec.fixed.empty()) {
    app_indicator_set_secondary_activate_target(indicator_, items_[spec.fixed.front().id].widget);
  }
  g_signal_connect(indicator_, APP_INDICATOR_SIGNAL_CONNECTION_CHANGED,
                   G_CALLBACK(&IndicatorTray::on_connection_changed), this);
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
  return this;
}

IndicatorTray::Item* IndicatorTray::find(std::string_view id) {
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : &it->second;
}

PortStatus IndicatorTray::set_item_text(std::string_view id, std::string_view text) {
  Item* item = find(id);
  if (!item || item->separator) return std::unexpected(fmt::format("no tray menu item with id {}", id));
  gtk_menu_item_set_label(GTK_MENU_ITEM(item->widget), gtk_menu_label(text).c_str());
  return {};
}

PortStatus IndicatorTray::set_item_enabled(std::string_view id, bool enabled) {
  Item* item = find(id);
  if (!item) return std::unexpected(fmt::format("no tray menu item with id {}", id));
  gtk_widget_set_sensitive(item->widget, enabled);
  return {};
}

PortStatus IndicatorTray::insert_item(std::string_view id, std::size_t position) {
  Item* item = find(id);
  if (!item) return std::unexpected(fmt::format("no tray menu item with id {}", id));
  if (item->in_menu) return std::unexpected(fmt::format("tray menu item {} is already in the menu", id));
  gtk_menu_shell_insert(GTK_MENU_SHELL(menu_), item->widget, static_cast<gint>(position));
  item->in_menu = true;
  return {};
}

PortStatus IndicatorTray::remove_item(std::string_view id) {
  Item* item = find(id);
  if (!item) return std::unexpected(fmt::format("no tray menu item with id {}", id));
  if (!item->in_menu) return std::unexpected(fmt::format("tray menu item {} is not in the menu", id));
  gtk_container_remove(GTK_CONTAINER(menu_), item->widget);
  item->in_menu = false;
  return {};
}

void IndicatorTray::on_activate(GtkWidget* widget, void* self) {
  auto* tray = static_cast<IndicatorTray*>(self);
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), kItemIdKey));
  if (id && tray->on_menu_) tray->on_menu_(id);
}

void IndicatorTray::on_connection_changed(AppIndicator*, int connected, void* self) {
  auto* tray = static_cast<IndicatorTray*>(self);
  const int now = connected ? 1 : 0;
  if (tray->connected_ == now) return;
  tray->connected_ = now;
  if (now) {
    log::info("[quick-actions] tray icon shown by the desktop's tray host");
  } else {
    log::info("[quick-actions] no tray host on this desktop; the tray icon is not shown");
  }
}

}  // namespace zendaro::platform
