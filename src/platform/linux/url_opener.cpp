#include "platform/linux/url_opener.hpp"

#include <gio/gio.h>

namespace zendaro::platform {

Status GioUrlOpener::open(const std::string& url) {
  if (!is_openable_url(url)) return fail(Error::validation(std::string(kUrlNotAllowedText)));
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    std::string text = error ? error->message : "no handler";
    g_clear_error(&error);
    return fail(Error::io(text));
  }
  return {};
}

}  // namespace zendaro::platform
