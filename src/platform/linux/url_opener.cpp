/*
 * Opens an allowed address with the system's default handler; a refused one never reaches GIO.
 */
#include "platform/linux/url_opener.hpp"

#include <gio/gio.h>

#include "platform/linux/page_engine.hpp"

namespace zendaro::platform {

Status GioUrlOpener::open(const std::string& url) {
  if (!is_openable_url(url)) return fail(Error::validation(std::string(kUrlNotAllowedText)));
  GError* error = nullptr;
  GAppLaunchContext* launch = g_app_launch_context_new();
  // Must come before the launch, since the handler is started with this context. The context is
  // released whether or not that works.
  page_engine_environment().withhold(launch);
  const gboolean opened = g_app_info_launch_default_for_uri(url.c_str(), launch, &error);
  g_object_unref(launch);
  if (!opened) {
    std::string text = error ? error->message : "no handler";
    g_clear_error(&error);
    return fail(Error::io(text));
  }
  return {};
}

}  // namespace zendaro::platform
