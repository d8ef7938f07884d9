/*
 * Runs the update in three steps: check() reads the manifest and stores the offer, download()
 * streams and verifies the offered package, and install() verifies it again and puts it in place.
 * The steps hand over through offered_ and downloaded_, which the mutex guards together with
 * busy_. The lock is held only to read or change that state, never during a transfer or a file
 * check. download() and install() exclude each other through busy_ and refuse to start while it is
 * set.
 */
#include "services/updater/updater.hpp"

#include <fmt/format.h>

#include <system_error>

#include "services/updater/minisign.hpp"
#include "services/updater/progress_throttle.hpp"
#include "services/updater/update_files.hpp"
#include "services/updater/update_texts.hpp"
#include "util/clock.hpp"
#include "util/log.hpp"

namespace zendaro::updater {

namespace fs = std::filesystem;

namespace {
// An origin: scheme and authority, at most a closing slash.
bool is_origin(const std::string& url, platform::UpdateAddressRule rule) {
  // The address rule is applied first; the search below then takes the authority to start right
  // after the "//".
  if (!platform::update_address_allowed(url, rule)) return false;
  const auto authority = url.find("//") + 2;
  const auto slash = url.find_first_of("/?#", authority);
  // For an authority "host", both "host" and "host/" pass, while "host/a" and "host?" are refused,
  // because kManifestPath is appended directly.
  return slash == std::string::npos || (slash == url.size() - 1 && url[slash] == '/');
}

std::string manifest_url(std::string base) {
  // kManifestPath begins with a slash, so the origin's closing one is dropped to avoid two in a
  // row.
  if (!base.empty() && base.back() == '/') base.pop_back();
  return base + std::string(kManifestPath);
}

// Ends a busy stretch however the operation leaves.
class BusyMark {
 public:
  // Does not set the flag: the caller has already done so under the lock. The destructor takes the
  // same mutex, so the caller must not hold it when the mark goes out of scope.
  BusyMark(std::mutex& mutex, bool& busy) : mutex_(mutex), busy_(busy) {}
  ~BusyMark() {
    std::lock_guard lock(mutex_);
    busy_ = false;
  }

 private:
  std::mutex& mutex_;
  bool& busy_;
};
}  // namespace

Updater::Updater(UpdaterConfig config, std::shared_ptr<platform::UpdateTransport> transport, const Clock& clock)
    : config_(std::move(config)), transport_(std::move(transport)), clock_(clock) {
  // Megabytes beyond this would overflow the byte count; no package of ours comes near.
  constexpr std::uint64_t kLargestCap = std::uint64_t{1} << 20;
  // Decided once, and each operation that needs it consults the result. The key is parsed here
  // only to see that it can be; the operations parse it again when they use it.
  configured_ = transport_ && is_origin(config_.base_url, config_.rule) && parse_public_key(config_.public_key) &&
                config_.max_megabytes > 0 && config_.max_megabytes <= kLargestCap;
}

Updater::~Updater() { shut_down(); }

bool Updater::post(std::function<void()> job) { return worker_.post(std::move(job)); }

void Updater::shut_down() {
  // Transfers are told to cancel before the worker is shut down, so a job held up in one has had
  // its cue to end.
  if (transport_) transport_->cancel_all();
  worker_.shutdown();
}

bool Updater::has_download() const {
  std::lock_guard lock(mutex_);
  return downloaded_.has_value();
}

// Asked anew by every step, because the install file or the rights on its folder can change
// between them. Without an appimage path, the null pointer leads to the refusal text.
std::expected<fs::path, std::string> Updater::ready_to_fetch() const {
  if (!configured_) return std::unexpected(std::string(kNotConfiguredText));
  return self_contained_install(config_.appimage ? config_.appimage->c_str() : nullptr);
}

std::expected<std::optional<UpdateOffer>, std::string> Updater::check() {
  if (auto install = ready_to_fetch(); !install) return std::unexpected(install.error());
  auto body = transport_->fetch_text(manifest_url(config_.base_url), kMaxManifestBytes, kManifestTooLargeText);
  if (!body) return std::unexpected(body.error());
  auto release = read_manifest(*body, config_.current_version, config_.platform, config_.rule);
  if (!release) return std::unexpected(release.error());

  std::lock_guard lock(mutex_);
  // Also stores "nothing newer", which withdraws an earlier offer. A failed fetch or an unreadable
  // manifest returns above and leaves the previous offer standing.
  offered_ = *release;
  if (!*release) return std::optional<UpdateOffer>();
  const Release& r = **release;
  return std::optional<UpdateOffer>(UpdateOffer{r.version, config_.current_version, r.pub_date, r.notes});
}

std::expected<void, std::string> Updater::download(const std::function<void(const ProgressEvent&)>& on_event) {
  Release release;
  {
    std::lock_guard lock(mutex_);
    // Testing and setting the flag under one lock keeps two callers from both starting. The offer
    // is copied, since check() does not look at busy_ and may replace it during the transfer.
    if (busy_) return std::unexpected(std::string(kBusyText));
    if (!offered_) return std::unexpected(std::string(kNothingToDownloadText));
    busy_ = true;
    release = *offered_;
    // A new download replaces the old one; its file goes with the leftovers below.
    downloaded_.reset();
  }
  BusyMark mark(mutex_, busy_);
  auto install = ready_to_fetch();
  if (!install) return std::unexpected(install.error());
  remove_leftovers(*install);
  return fetch_package(release, *install, on_event);
}

std::expected<void, std::string> Updater::fetch_package(const Release& release, const fs::path& install,
                                                        const std::function<void(const ProgressEvent&)>& on_event) {
  auto key = parse_public_key(config_.public_key);
  if (!key) return std::unexpected(std::string(kNotConfiguredText));
  // Parsed before the temporary file and the transfer exist, so a malformed signature costs
  // neither.
  auto signature = parse_signature(release.signature);
  if (!signature) return std::unexpected(signature.error());
  auto temp = TempPackage::create(install);
  if (!temp) return std::unexpected(temp.error());

  // The constructor has bounded the megabytes, so the product fits: 512 gives 536870912 bytes.
  const std::uint64_t cap = config_.max_megabytes * 1024 * 1024;
  const std::string too_large = fmt::format("{}{} MiB", kTooLargePrefix, config_.max_megabytes);
  PackageVerifier verifier(*key, *signature, release.version);
  ProgressThrottle throttle;
  std::uint64_t received = 0;
  auto streamed = transport_->stream(
      release.url,
      [&](std::optional<std::uint64_t> length) -> platform::UpdateTransport::Answer {
        // Refused before a byte is written.
        if (length && *length > cap) return std::unexpected(too_large);
        on_event({ProgressEvent::Kind::Started, length});
        return {};
      },
      [&](std::span<const std::byte> chunk) -> platform::UpdateTransport::Answer {
        // Counted here as well because the announced length may be absent or wrong. Exactly the
        // cap passes; one byte more ends the transfer before that chunk is written.
        received += chunk.size();
        if (received > cap) return std::unexpected(too_large);
        if (auto written = temp->write(chunk); !written) return written;
        // The verifier sees the same chunks in the same order as the file, so the digest describes
        // what was written.
        verifier.update(chunk);
        // Chunks of 10, 10 and 10 bytes at 0, 40 and 120 ms give two reports: 10 at once, nothing
        // at 40, then 20 at 120.
        if (auto report = throttle.add(chunk.size(), clock_.steady_now())) {
          on_event({ProgressEvent::Kind::Progress, *report});
        }
        return {};
      });
  // Leaving here destroys temp, which deletes the partial file.
  if (!streamed) return std::unexpected(streamed.error());
  // The file is kept before it is verified because the legacy signature form maps it from disk.
  // From here the destructor no longer removes it, so a refusal has to delete it by hand.
  auto kept = temp->keep();
  if (!kept) return std::unexpected(kept.error());
  if (auto verified = verifier.finish(*kept); !verified) {
    std::error_code ignored;
    fs::remove(*kept, ignored);
    log::error("[Updater] refused the download of {}: {}", release.version, verified.error());
    return std::unexpected(verified.error());
  }
  if (auto rest = throttle.flush()) on_event({ProgressEvent::Kind::Progress, *rest});
  {
    // Recorded only once the package has verified. The lock ends before the callback runs, so the
    // callback can call has_download() without blocking on it.
    std::lock_guard lock(mutex_);
    downloaded_ = Downloaded{release, *kept};
  }
  // busy_ is still set at this point, since the mark belongs to download(): an install() called
  // from inside this callback gets the busy text.
  on_event({ProgressEvent::Kind::Finished, std::nullopt});
  log::info("[Updater] downloaded {} ({} bytes)", release.version, received);
  return {};
}

std::expected<void, std::string> Updater::install() {
  Downloaded downloaded;
  {
    std::lock_guard lock(mutex_);
    if (busy_) return std::unexpected(std::string(kBusyText));
    if (!downloaded_) return std::unexpected(std::string(kNothingToInstallText));
    busy_ = true;
    downloaded = *downloaded_;
  }
  BusyMark mark(mutex_, busy_);
  auto install = ready_to_fetch();
  if (!install) return std::unexpected(install.error());
  auto key = parse_public_key(config_.public_key);
  auto signature = parse_signature(downloaded.release.signature);
  // A signature that cannot be parsed is reported ahead of an unusable key, and the file is read
  // only when both parse.
  std::expected<void, std::string> verified =
      key && signature ? verify_file(*key, *signature, downloaded.release.version, downloaded.file)
                       : std::unexpected(signature ? std::string(kNotConfiguredText) : signature.error());
  if (!verified) {
    // Whatever changed the file, it is not what was signed: forget it, so the next check
    // downloads afresh instead of offering it again.
    std::error_code ignored;
    fs::remove(downloaded.file, ignored);
    std::lock_guard lock(mutex_);
    downloaded_.reset();
    return std::unexpected(fmt::format("{}{}", kNoLongerVerifiesPrefix, verified.error()));
  }
  if (auto replaced = replace_install(downloaded.file, *install); !replaced) return replaced;
  // Declared after the mark, so this lock is released before the mark's destructor takes the same
  // mutex; the other order would deadlock. Clearing the offer too means another download needs a
  // new check() first.
  std::lock_guard lock(mutex_);
  downloaded_.reset();
  offered_.reset();
  log::info("[Updater] installed {} at {}", downloaded.release.version, install->string());
  return {};
}

}  // namespace zendaro::updater
