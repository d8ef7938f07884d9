#include <cstdlib>
#include <cstring>
#include <string>

#include "app/embedded_ui.hpp"
#include "app/testhost/host.hpp"
#include "lib/startup.hpp"
#include "util/log.hpp"

namespace {
constexpr const char* kUsage = "usage: zendaro-testhost --port PORT --token TOKEN";
}

int main(int argc, char** argv) {
  long port = -1;
  std::string token;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--port") == 0) {
      char* end = nullptr;
      port = std::strtol(argv[i + 1], &end, 10);
      if (!end || *end) port = -1;
    } else if (std::strcmp(argv[i], "--token") == 0) {
      token = argv[i + 1];
    } else {
      port = -1;
      break;
    }
  }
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
  zendaro::EmbeddedUi files;
  zendaro::testhost::TestHost host(files, static_cast<std::uint16_t>(port), token);
  return zendaro::run(host, options);
}
