/*
 * Tests an address by its scheme, compared without regard to case, and by the little that must
 * follow it.
 */
#include "platform/url_opener.hpp"

#include <algorithm>

#include "util/text.hpp"

namespace zendaro::platform {

bool is_openable_url(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const std::string scheme = text::ascii_lower(url.substr(0, colon));
  const std::string_view rest = url.substr(colon + 1);
  // Control characters are refused anywhere in the address, line breaks included.
  if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) return false;
  if (scheme == "mailto") return !rest.empty();
  if (scheme == "http" || scheme == "https") return rest.size() > 2 && rest.substr(0, 2) == "//";
  return false;
}

}  // namespace zendaro::platform
