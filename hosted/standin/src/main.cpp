// zendaro-hosted-standin: speaks the hosted backend's HTTP interface on a loopback address, over a
// private PostgreSQL cluster whose row-level security does the ownership checks.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "config.hpp"
#include "gateway.hpp"
#include "http.hpp"
#include "util/log.hpp"

namespace {

constexpr const char* kUsage =
    "usage: zendaro-hosted-standin --config FILE [--config FILE ...] [--host ADDRESS] [--port PORT] [--dev]\n"
    "  Later configuration files override earlier ones. Only loopback addresses are accepted.\n";

}  // namespace

// Exits with 2 on a usage error, 1 when configuration, gateway or listening fails, and 0 after the
// server loop ends.
int main(int argc, char** argv) {
  using namespace zendaro;
  std::vector<std::string> configs;
  std::optional<std::string> host;
  std::optional<int> port;
  bool dev = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that lacks its value matches no branch below and so ends in the usage text.
    const bool has_value = i + 1 < argc;
    if (arg == "--config" && has_value) configs.emplace_back(argv[++i]);
    else if (arg == "--host" && has_value) host = argv[++i];
    else if (arg == "--port" && has_value) port = std::atoi(argv[++i]);
    else if (arg == "--dev") dev = true;
    else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (configs.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  auto config = hosted::load_config(configs);
  if (!config) {
    log::error("[STANDIN] {}", config.error());
    return 1;
  }
  // Command-line values are applied after all files are loaded, so they win wherever they stood
  // among the arguments. This must come before the gateway is built from the configuration.
  if (host) config->host = *host;
  if (port) config->port = *port;
  if (dev) config->dev = true;

  hosted::Gateway gateway(*config);
  if (auto started = gateway.start(); !started) {
    log::error("[STANDIN] {}", started.error());
    return 1;
  }
  // The handler holds a reference to the gateway, so the gateway has to outlive the server;
  // declaring it first ensures that, because locals are destroyed in reverse order. At least one
  // worker is requested even when the configuration says zero or less.
  hosted::HttpServer server([&gateway](const hosted::HttpRequest& r) { return gateway.handle(r); },
                            static_cast<std::size_t>(std::max(1, config->workers)));
  if (auto listening = server.listen(config->host, config->port); !listening) {
    log::error("[STANDIN] {}", listening.error());
    return 1;
  }
  log::info("[STANDIN] Listening on {}{}", gateway.config().site_url, config->dev ? " (dev helpers on)" : "");
  server.run();
  log::info("[STANDIN] Stopped");
  return 0;
}
