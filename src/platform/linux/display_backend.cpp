#include "platform/linux/display_backend.hpp"

namespace zendaro::platform {

namespace {
bool given(std::optional<std::string_view> value) { return value && !value->empty(); }
}  // namespace

std::optional<std::string_view> chosen_gdk_backend(std::optional<std::string_view> wayland_display,
                                                   std::optional<std::string_view> display,
                                                   std::optional<std::string_view> gdk_backend) {
  if (given(gdk_backend) || !given(wayland_display) || !given(display)) return std::nullopt;
  return "x11";
}

}  // namespace zendaro::platform
