#pragma once

#include <chrono>
#include <map>
#include <memory>

#include "platform/oauth_listener.hpp"

namespace zendaro::platform {

// The loopback listener on libsoup's SoupServer, on the thread-default GLib main context of the
// thread that starts it. The desktop program and the test host both use this one.
class SoupOAuthListener final : public OAuthListener {
 public:
  // The head time limit is a parameter so tests need not wait the real five seconds.
  explicit SoupOAuthListener(std::chrono::milliseconds head_timeout = kOAuthHeadTimeout);
  ~SoupOAuthListener() override;
  SoupOAuthListener(const SoupOAuthListener&) = delete;
  SoupOAuthListener& operator=(const SoupOAuthListener&) = delete;

  std::expected<std::uint16_t, std::string> start(const std::vector<std::uint16_t>& ports, std::string body,
                                                  Redirect on_redirect) override;
  void stop(std::uint16_t port) override;

  struct Listener;

 private:
  std::chrono::milliseconds head_timeout_;
  std::map<std::uint16_t, std::shared_ptr<Listener>> listeners_;
};

}  // namespace zendaro::platform
