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

// The icon is a PNG, never an SVG: where no tray host runs, the library's own fallback loads the
// file in this process, and an SVG would pull the whole SVG renderer (several MB) in for 22 px.
// Twice the tray's 22 px cell, so a 2x panel shows it sharp; hosts scale it down for 1x.
constexpr int kIconScale = 2;
constexpr int kIconPixels = 22 * kIconScale;

void fill(cairo_t* cr, unsigned rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
  cairo_fill(cr);
}

// A flame: a point at the top, sides curving out, a round bottom of radius r centred at (x, y).
void flame(cairo_t* cr, double x, double top, double y, double r, double c1x, double c1y, double c2x, double c2y) {
  cairo_move_to(cr, x, top);
  cairo_curve_to(cr, x + c1x, top + c1y, x + c2x, top + c2y, x + r, y);
  cairo_arc(cr, x, y, r, 0, G_PI);
  cairo_curve_to(cr, x - r, y - (y - top - c2y), x - c1x, top + c1y, x, top);
  cairo_close_path(cr);
}

void rounded(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -G_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, G_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, G_PI / 2, G_PI);
  cairo_arc(cr, x + r, y + r, r, G_PI, 3 * G_PI / 2);
  cairo_close_path(cr);
}

// The candle of the app on a 22-unit grid: flame, its light core, wax, wick.
std::string icon_png() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kIconPixels, kIconPixels);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, kIconScale, kIconScale);
  flame(cr, 11, 1.5, 8.4, 3.6, 2.6, 3, 3.6, 5.2);
  fill(cr, 0xf5a524);
  flame(cr, 11, 5.2, 8.6, 1.6, 1.1, 1.5, 1.6, 2.6);
  fill(cr, 0xfff1c9);
  rounded(cr, 7, 12.5, 8, 8.5, 1.6);
  fill(cr, 0xece3d6);
  cairo_rectangle(cr, 10.5, 10.6, 1, 2.2);
  fill(cr, 0x5b4a3a);
  cairo_destroy(cr);
  std::string out;
  cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &out);
  cairo_surface_destroy(surface);
  return out;
}

// Writes the icon unless the same bytes are already there; false when it cannot.
bool write_icon(const std::filesystem::path& folder) {
  const std::string png = icon_png();
  if (png.empty()) return false;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const auto path = folder / (std::string(kIconName) + ".png");
  {
    std::ifstream existing(path, std::ios::binary);
    std::stringstream current;
    current << existing.rdbuf();
    if (existing && current.str() == png) return true;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << png;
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
    const auto icon = icon_folder_ / (std::string(kIconName) + ".png");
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
