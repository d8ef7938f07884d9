#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zendaro::platform {

// Every failure of the transport itself starts with this, followed by the library's own text,
// so the web side's network-word test recognises it (GLib's "Error resolving …" has none).
inline constexpr std::string_view kNetworkErrorPrefix = "network error: ";
inline constexpr std::string_view kAddressRefusedText = "The updater fetches only https addresses";
inline constexpr std::string_view kRedirectRefusedText = "The update server redirected to an address that is not https";
inline constexpr std::string_view kTooManyRedirectsText = "The update server redirected too many times";
inline constexpr int kMaxRedirects = 5;
// After kNetworkErrorPrefix: the transfer made (next to) no progress for a whole stall window.
inline constexpr std::string_view kDownloadStalledText = "The update download stalled. Try again later.";

// A transfer is stalled when less than min_bytes of its body arrive within one window: a server
// that sends a byte every few seconds keeps every socket timeout from firing, and the updater's
// later calls would wait behind it for ever.
struct StallRule {
  std::chrono::milliseconds window{30'000};
  std::size_t min_bytes = 1024;
};

// Which addresses the updater may fetch: https only; plain http on 127.0.0.1 only for the
// test host and the tests, which serve their packages from a loopback stand-in.
struct UpdateAddressRule {
  bool allow_loopback_http = false;
};
// True when url is an absolute https address (or http://127.0.0.1 under the test rule).
bool update_address_allowed(std::string_view url, UpdateAddressRule rule);

// The updater's HTTP GETs. Calls block and may run on any thread but the main one; each call
// uses its own connection state. Redirects are followed only to allowed addresses.
class UpdateTransport {
 public:
  using Answer = std::expected<void, std::string>;
  // The body length when the server announced one; refusing stops the transfer.
  using OnStart = std::function<Answer(std::optional<std::uint64_t> content_length)>;
  using OnChunk = std::function<Answer(std::span<const std::byte> chunk)>;

  virtual ~UpdateTransport() = default;
  // The whole body, refused with too_large once it passes max_bytes.
  virtual std::expected<std::string, std::string> fetch_text(const std::string& url, std::size_t max_bytes,
                                                             std::string_view too_large) = 0;
  // Streams the body through on_chunk after on_start; the first refusal is the answer.
  virtual Answer stream(const std::string& url, const OnStart& on_start, const OnChunk& on_chunk) = 0;
  // Ends every transfer under way with an error; later calls fail at once.
  virtual void cancel_all() = 0;
};

}  // namespace zendaro::platform
