#pragma once

#include <string>
#include <string_view>

namespace zendaro::platform {

// A tray label as GTK and the indicator's menu protocol show it. Both read "_" as the
// mnemonic marker, so a literal one is written "__"; "&" means nothing to them, so the doubled
// ampersand of the label (the marker of other menu systems) is shown as one.
std::string gtk_menu_label(std::string_view label);

}  // namespace zendaro::platform
