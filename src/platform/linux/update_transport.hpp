#pragma once

#include <gio/gio.h>

#include "platform/update_transport.hpp"

namespace zendaro::platform {

// The updater's GETs on libsoup: TLS verified by glib-networking with the system's trust store
// (nothing overrides it), content decoding off so a Content-Length is the body's own, and
// redirects followed by hand so each hop passes the address rule. A transfer that stalls (the
// StallRule) ends with kDownloadStalledText.
class SoupUpdateTransport final : public UpdateTransport {
 public:
  explicit SoupUpdateTransport(UpdateAddressRule rule = {}, StallRule stall = {});
  ~SoupUpdateTransport() override;
  SoupUpdateTransport(const SoupUpdateTransport&) = delete;
  SoupUpdateTransport& operator=(const SoupUpdateTransport&) = delete;

  std::expected<std::string, std::string> fetch_text(const std::string& url, std::size_t max_bytes,
                                                     std::string_view too_large) override;
  Answer stream(const std::string& url, const OnStart& on_start, const OnChunk& on_chunk) override;
  void cancel_all() override;

 private:
  UpdateAddressRule rule_;
  StallRule stall_;
  GCancellable* cancellable_;
};

}  // namespace zendaro::platform
