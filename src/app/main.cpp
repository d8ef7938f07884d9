#include "app/desktop_host.hpp"
#include "app/embedded_ui.hpp"
#include "lib/startup.hpp"
#include "platform/linux/page_engine.hpp"

// Last: Xlib's macros (Status, None) would rename the project's own names.
#include <X11/Xlib.h>

int main(int argc, char** argv) {
  // While this is the only thread: nothing else may read the environment as it changes.
  zendaro::platform::page_engine_environment().apply();
  // Before any Xlib call: the input sampler's connection is used from the monitor's thread
  // and the main thread, and GDK's from the main thread.
  XInitThreads();
  zendaro::EmbeddedUi files;
  zendaro::desktop::DesktopHost host(files, std::vector<std::string>(argv, argv + argc));
  return zendaro::run(host);
}
