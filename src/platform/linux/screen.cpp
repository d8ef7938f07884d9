/*
 * Reports whether GDK's default screen is composited; having no screen counts as no.
 */
#include "platform/linux/screen.hpp"

#include <gtk/gtk.h>

namespace zendaro::platform {

bool GdkScreenInfo::is_composited() const {
  GdkScreen* screen = gdk_screen_get_default();
  return screen != nullptr && gdk_screen_is_composited(screen);
}

}  // namespace zendaro::platform
