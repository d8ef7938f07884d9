/*
 * Appends an address that passes is_openable_url() to the list; a refused one leaves no record.
 */
#include "platform/fake/url_opener.hpp"

namespace zendaro::platform {

Status FakeUrlOpener::open(const std::string& url) {
  if (!is_openable_url(url)) return fail(Error::validation(std::string(kUrlNotAllowedText)));
  opened.push_back(url);
  return {};
}

}  // namespace zendaro::platform
