#pragma once

#include <optional>
#include <string_view>

namespace zendaro::platform {

// The display backend GTK is to take, given the three variables as this program got them (an
// empty value counts as unset). On a Wayland session with XWayland there (both WAYLAND_DISPLAY and
// DISPLAY) and no choice of the person's own (GDK_BACKEND), "x11": keeping the widget above,
// placing it, and the global shortcut need X11. Otherwise none: GTK picks as usual.
std::optional<std::string_view> chosen_gdk_backend(std::optional<std::string_view> wayland_display,
                                                   std::optional<std::string_view> display,
                                                   std::optional<std::string_view> gdk_backend);

}  // namespace zendaro::platform
