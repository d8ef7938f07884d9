#include "app/desktop_host.hpp"
#include "app/embedded_ui.hpp"
#include "lib/startup.hpp"

int main(int argc, char** argv) {
  zendaro::EmbeddedUi files;
  zendaro::desktop::DesktopHost host(files, std::vector<std::string>(argv, argv + argc));
  return zendaro::run(host);
}
