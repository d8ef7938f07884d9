#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/update_transport.hpp"
#include "services/updater/manifest.hpp"
#include "util/task_pool.hpp"

namespace zendaro {
class Clock;
}

namespace zendaro::updater {

inline constexpr std::uint64_t kDefaultMaxMegabytes = 512;

// What a build (or the test host's flags) configures, and what the environment said at start.
struct UpdaterConfig {
  std::string base_url;    // an https origin; the manifest is its kManifestPath
  std::string public_key;  // the 152-character minisign key
  std::uint64_t max_megabytes = kDefaultMaxMegabytes;
  std::optional<std::string> appimage;  // $APPIMAGE at start-up
  std::string current_version;
  std::string platform = platform_key();
  platform::UpdateAddressRule rule;
};

// The check's answer, as the page's update handle reads it.
struct UpdateOffer {
  std::string version;
  std::string current_version;
  std::string date;
  std::string body;
};

struct ProgressEvent {
  enum class Kind { Started, Progress, Finished };
  Kind kind;
  std::optional<std::uint64_t> length;  // Started: the content length; Progress: the chunk length
};

// The updater of one running program: check the manifest, download the offered package beside
// the install path while hashing it, verify, and install by rename. One operation at a time; the
// work runs on the updater's own thread so a long download holds no command worker.
class Updater {
 public:
  Updater(UpdaterConfig config, std::shared_ptr<platform::UpdateTransport> transport, const Clock& clock);
  ~Updater();
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  // "Updates unavailable: …" before anything is fetched, else the newer release or nullopt.
  std::expected<std::optional<UpdateOffer>, std::string> check();
  // Downloads what the last check offered; "Finished" comes only after the signature check.
  std::expected<void, std::string> download(const std::function<void(const ProgressEvent&)>& on_event);
  // Verifies the downloaded file again and renames it over the install path.
  std::expected<void, std::string> install();

  // Runs job on the updater's thread; false once it is shutting down.
  bool post(std::function<void()> job);
  // Stops any transfer under way and takes no more work.
  void shut_down();

  bool configured() const { return configured_; }
  bool has_download() const;

 private:
  struct Downloaded {
    Release release;
    std::filesystem::path file;
  };
  std::expected<std::filesystem::path, std::string> ready_to_fetch() const;
  std::expected<void, std::string> fetch_package(const Release& release, const std::filesystem::path& install,
                                                 const std::function<void(const ProgressEvent&)>& on_event);

  UpdaterConfig config_;
  std::shared_ptr<platform::UpdateTransport> transport_;
  const Clock& clock_;
  bool configured_ = false;
  mutable std::mutex mutex_;
  bool busy_ = false;
  std::optional<Release> offered_;
  std::optional<Downloaded> downloaded_;
  TaskPool worker_{"updater", 1};
};

}  // namespace zendaro::updater
