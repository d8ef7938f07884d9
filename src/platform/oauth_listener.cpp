/*
 * Holds the listener's decisions and texts as functions without sockets or state, so each answer
 * depends on the arguments alone.
 */
#include "platform/oauth_listener.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace zendaro::platform {

OAuthReply classify_oauth_request(std::string_view method, std::string_view path, std::size_t head_bytes) {
  // The size first: nothing else of an oversized head is looked at.
  if (head_bytes > kOAuthMaxHeadBytes) return OAuthReply::HeadTooLarge;
  if (method != "GET") return OAuthReply::MethodNotAllowed;
  // The comparison is exact, so the caller must have split the query off the path first.
  return path == "/" ? OAuthReply::Redirect : OAuthReply::NotFound;
}

std::string oauth_redirect_url(std::uint16_t port, std::string_view path, std::optional<std::string_view> query) {
  std::string url = fmt::format("http://localhost:{}{}", port, path);
  if (query) url += fmt::format("?{}", *query);
  return url;
}

std::string oauth_ports_busy_text(const std::vector<std::uint16_t>& ports) {
  return fmt::format("None of the sign-in ports is free ({})", fmt::join(ports, ", "));
}

}  // namespace zendaro::platform
