// One check and download of the stand-in's package through the app's updater: prints the seconds
// from the check to "Finished" (signature verified) and how far the peak RSS grew meanwhile.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/linux/update_transport.hpp"
#include "services/updater/updater.hpp"
#include "util/clock.hpp"

namespace {
long peak_rss_kib() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: updater_download BASE_URL KEY APPIMAGE\n");
    return 2;
  }
  zendaro::updater::UpdaterConfig config;
  config.base_url = argv[1];
  config.public_key = argv[2];
  config.appimage = argv[3];
  config.current_version = "0.4.1";
  config.rule.allow_loopback_http = true;
  zendaro::SystemClock clock;
  zendaro::updater::Updater updater(config, std::make_shared<zendaro::platform::SoupUpdateTransport>(config.rule),
                                    clock);
  const long rss_before = peak_rss_kib();
  const auto start = std::chrono::steady_clock::now();
  auto offer = updater.check();
  if (!offer || !*offer) {
    std::fprintf(stderr, "check: %s\n", offer ? "nothing offered" : offer.error().c_str());
    return 1;
  }
  auto downloaded = updater.download([](const zendaro::updater::ProgressEvent&) {});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!downloaded) {
    std::fprintf(stderr, "download: %s\n", downloaded.error().c_str());
    return 1;
  }
  std::printf("%.3f %ld\n", seconds, peak_rss_kib() - rss_before);
  return 0;
}
