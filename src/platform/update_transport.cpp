/*
 * Decides from an address's text alone whether the updater may fetch it, without resolving or
 * connecting. The scheme picks the rule, and the authority is then checked under it.
 */
#include "platform/update_transport.hpp"

#include <algorithm>
#include <cctype>

namespace zendaro::platform {

namespace {
// Only text is lower-cased, so prefix must be given in lower case.
bool starts_with_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char p, char t) { return std::tolower(static_cast<unsigned char>(t)) == p; });
}

// The authority of an address after its scheme: up to the path, query or fragment.
std::string_view authority_of(std::string_view rest) {
  // Without a delimiter find_first_of gives npos, which min turns into the whole length.
  return rest.substr(0, std::min(rest.find_first_of("/?#"), rest.size()));
}
}  // namespace

bool update_address_allowed(std::string_view url, UpdateAddressRule rule) {
  if (url.find_first_of(" \t\r\n") != std::string_view::npos) return false;
  if (starts_with_ci(url, "https://")) return !authority_of(url.substr(8)).empty();
  if (!rule.allow_loopback_http || !starts_with_ci(url, "http://")) return false;
  const std::string_view authority = authority_of(url.substr(7));
  // "http://127.0.0.1@elsewhere/" names elsewhere: user parts are never loopback.
  constexpr std::string_view kLoopback = "127.0.0.1";
  if (authority.substr(0, kLoopback.size()) != kLoopback) return false;
  const std::string_view port = authority.substr(kLoopback.size());
  if (port.empty()) return true;
  return port.size() > 1 && port.front() == ':' &&
         std::all_of(port.begin() + 1, port.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace zendaro::platform
