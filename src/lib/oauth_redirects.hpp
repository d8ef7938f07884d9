#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zendaro {

class EventBus;

namespace platform {
class OAuthListener;
}  // namespace platform

// Sent only to the window that started the listener: {port, url}.
inline constexpr const char* kOAuthRedirectEvent = "oauth:redirect";

// The windows' sign-in listeners: at most one per window, its redirects told to that window
// alone. A new start or the window's closing stops the old one.
class OAuthRedirects {
 public:
  OAuthRedirects(std::shared_ptr<platform::OAuthListener> listener, EventBus& events);
  ~OAuthRedirects();
  OAuthRedirects(const OAuthRedirects&) = delete;
  OAuthRedirects& operator=(const OAuthRedirects&) = delete;

  std::expected<std::uint16_t, std::string> listen(const std::string& label, const std::vector<std::uint16_t>& ports,
                                                   std::string body);
  // Stops the window's own listener when it is on port; another window's is left running.
  void cancel(const std::string& label, std::uint16_t port);
  void window_closed(const std::string& label);

 private:
  std::shared_ptr<platform::OAuthListener> listener_;
  EventBus& events_;
  std::mutex mutex_;
  std::map<std::string, std::uint16_t, std::less<>> by_window_;
};

}  // namespace zendaro
