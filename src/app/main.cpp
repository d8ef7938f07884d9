#include "app/embedded_ui.hpp"
#include "lib/startup.hpp"
#include "platform/linux/gtk_host.hpp"

int main(int argc, char** argv) {
  zendaro::EmbeddedUi files;
  zendaro::linux_shell::GtkHost host(files, std::vector<std::string>(argv, argv + argc));
  return zendaro::run(host);
}
