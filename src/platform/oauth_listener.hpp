#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zendaro::platform {

// A browser's request line and headers are far below this; a bigger head is refused with 431.
inline constexpr std::size_t kOAuthMaxHeadBytes = 8 * 1024;
// A connection that has not sent a whole head by then is closed, so a stalled client cannot
// hold the listener.
inline constexpr std::chrono::milliseconds kOAuthHeadTimeout{5000};

// What the listener does with one request whose head it has read.
enum class OAuthReply {
  Redirect,          // GET /: 200 with the page body, and the address goes to the app
  NotFound,          // any other path (a browser's /favicon.ico): 404
  MethodNotAllowed,  // any other method: 405
  HeadTooLarge,      // a head over kOAuthMaxHeadBytes: 431
};
OAuthReply classify_oauth_request(std::string_view method, std::string_view path, std::size_t head_bytes);

// The address the browser was sent to, rebuilt from the bound port and the request target: the
// Host header is the browser's to choose and never part of it.
std::string oauth_redirect_url(std::uint16_t port, std::string_view path, std::optional<std::string_view> query);

// "None of the sign-in ports is free (17865, 17866, 17867)".
std::string oauth_ports_busy_text(const std::vector<std::uint16_t>& ports);

// The loopback listener a browser sign-in redirects to. Every call and callback runs on the
// main thread (the thread of the default GLib main context).
class OAuthListener {
 public:
  // The port that received it and the rebuilt address. The address holds the authorization
  // code: it is handed on, never logged.
  using Redirect = std::function<void(std::uint16_t port, const std::string& url)>;

  virtual ~OAuthListener() = default;
  // Binds 127.0.0.1 on the first port of ports that is free and answers it. Each GET / there is
  // answered with body (UTF-8 HTML) and handed to on_redirect.
  virtual std::expected<std::uint16_t, std::string> start(const std::vector<std::uint16_t>& ports, std::string body,
                                                          Redirect on_redirect) = 0;
  // Stops the listener on port and drops its connections; a port without one is left alone.
  virtual void stop(std::uint16_t port) = 0;
};

}  // namespace zendaro::platform
