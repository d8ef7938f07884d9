/*
 * Turns the command line and two environment variables into a TestHost and passes it to
 * zendaro::run, whose result becomes the exit code. Port and token are mandatory, and the updater
 * settings are gathered on the way and must be handed over before the run starts.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/embedded_ui.hpp"
#include "app/testhost/host.hpp"
#include "lib/startup.hpp"
#include "lib/static_config.hpp"
#include "services/updater/updater.hpp"
#include "util/log.hpp"

namespace {
constexpr const char* kUsage =
    "usage: zendaro-testhost --port PORT --token TOKEN [--update-base-url URL] [--update-pubkey KEY] "
    "[--update-max-mb N]";
}

int main(int argc, char** argv) {
  long port = -1;
  std::string token;
  // Updates are off unless a test names its stand-in; plain http is allowed on 127.0.0.1 only.
  zendaro::updater::UpdaterConfig update;
  update.rule.allow_loopback_http = true;
  update.current_version = zendaro::kProductVersion;
  if (const char* appimage = std::getenv("APPIMAGE")) update.appimage = appimage;
  // Flags come in pairs, so the bound keeps argv[i + 1] readable. A dangling last flag is not
  // visited here; the parity test below catches it.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--port") == 0) {
      char* end = nullptr;
      port = std::strtol(argv[i + 1], &end, 10);
      if (!end || *end) port = -1;
    } else if (std::strcmp(argv[i], "--token") == 0) {
      token = argv[i + 1];
    } else if (std::strcmp(argv[i], "--update-base-url") == 0) {
      update.base_url = argv[i + 1];
    } else if (std::strcmp(argv[i], "--update-pubkey") == 0) {
      update.public_key = argv[i + 1];
    } else if (std::strcmp(argv[i], "--update-max-mb") == 0) {
      char* end = nullptr;
      update.max_megabytes = std::strtoull(argv[i + 1], &end, 10);
      if (!end || *end) port = -1;
    } else {
      // Leaving the loop at once keeps a later --port from overwriting the -1.
      port = -1;
      break;
    }
  }
  // argc counts the program name, so whole pairs make it odd: "--port 80 --token" gives 4 and is
  // refused. The range test also makes the narrowing to uint16_t below lossless.
  if (argc % 2 == 0 || port < 0 || port > 65535 || token.size() < 16) {
    zendaro::log::error("{} (the token has at least 16 characters)", kUsage);
    return 2;
  }

  zendaro::StartupOptions options;
  // Test seam of the test host only: makes the store step fail with this text.
  if (const char* failure = std::getenv("ZENDARO_TESTHOST_STORE_ERROR"); failure && *failure) {
    std::string text = failure;
    options.open_store = [text] { return zendaro::Status(zendaro::fail(zendaro::Error::database(text))); };
  }
  // Declared before the host, which keeps a reference to it, so it is destroyed after the host.
  zendaro::EmbeddedUi files;
  zendaro::testhost::TestHost host(files, static_cast<std::uint16_t>(port), token);
  host.set_update_config(std::move(update));
  return zendaro::run(host, options);
}
