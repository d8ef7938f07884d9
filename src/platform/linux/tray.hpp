#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "platform/tray.hpp"

typedef struct _AppIndicator AppIndicator;
typedef struct _GtkWidget GtkWidget;

namespace zendaro::platform {

// The tray as a StatusNotifierItem (libayatana-appindicator) with a GtkMenu. Without a tray
// host on the desktop the indicator simply stays unseen; nothing fails. Main thread only.
//
// Indicators get no clicks on the icon itself: a left click opens the menu, and a middle click
// activates "Open Zendaro", the nearest thing to restoring on a left click.
class IndicatorTray final : public Tray, public TrayMenu {
 public:
  // The app's icon is written into icon_folder when the tray is built, since tray hosts load
  // icons from files or the icon theme, never from the program.
  explicit IndicatorTray(std::filesystem::path icon_folder);
  ~IndicatorTray() override;
  IndicatorTray(const IndicatorTray&) = delete;
  IndicatorTray& operator=(const IndicatorTray&) = delete;

  std::expected<TrayMenu*, std::string> build(const TraySpec& spec, MenuHandler on_menu,
                                                  IconHandler on_icon) override;

  PortStatus set_item_text(std::string_view id, std::string_view text) override;
  PortStatus set_item_enabled(std::string_view id, bool enabled) override;
  PortStatus insert_item(std::string_view id, std::size_t position) override;
  PortStatus remove_item(std::string_view id) override;

 private:
  struct Item {
    GtkWidget* widget = nullptr;
    bool separator = false;
    bool in_menu = false;
  };
  static void on_activate(GtkWidget* widget, void* self);
  static void on_connection_changed(AppIndicator* indicator, int connected, void* self);
  std::expected<GtkWidget*, std::string> make_item(const TrayItemSpec& spec);
  Item* find(std::string_view id);

  std::filesystem::path icon_folder_;
  AppIndicator* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;
  std::map<std::string, Item, std::less<>> items_;
  MenuHandler on_menu_;
  IconHandler on_icon_;
  int connected_ = -1;
};

}  // namespace zendaro::platform
