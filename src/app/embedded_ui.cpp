/*
 * Lists and reads the built-in UI files from one GResource bundle, by paths relative to a fixed
 * root. Listing strips that root and reading puts it back, so a listed path can be passed straight
 * to read().
 */
#include "app/embedded_ui.hpp"

#include <gio/gio.h>

#include <string>

#include "platform/mime_types.hpp"

extern "C" GResource* zendaro_ui_get_resource(void);
extern "C" void zendaro_ui_register_resource(void);

namespace zendaro {

namespace {
constexpr const char* kRoot = "/app/zendaro/ui/";

GResource* resource() {
  // Thread-safe once: the file table is read on the configuration thread, files on the main one.
  static GResource* const loaded = [] {
    zendaro_ui_register_resource();
    return zendaro_ui_get_resource();
  }();
  return loaded;
}

// Walks depth first, relying on GResource ending a folder's name with a slash. The absolute folder
// is used for lookups and the relative one for results: "assets/" and then "app.js" gives
// "assets/app.js".
void collect(GResource* resource, const std::string& folder, const std::string& relative,
             std::vector<std::string>& out) {
  char** children = g_resource_enumerate_children(resource, folder.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!children) return;
  for (char** child = children; *child; ++child) {
    std::string name = *child;
    if (!name.empty() && name.back() == '/') {
      collect(resource, folder + name, relative + name, out);
    } else {
      out.push_back(relative + name);
    }
  }
  g_strfreev(children);
}
}  // namespace

std::vector<std::string> EmbeddedUi::paths() const {
  std::vector<std::string> out;
  collect(resource(), kRoot, "", out);
  return out;
}

std::optional<platform::EmbeddedFile> EmbeddedUi::read(std::string_view path) const {
  const std::string full = kRoot + std::string(path);
  GBytes* bytes = g_resource_lookup_data(resource(), full.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!bytes) return std::nullopt;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  // Copies the bytes before the unref below can free them. The data pointer may be null for an
  // empty file.
  platform::EmbeddedFile file{std::string(data ? data : "", size), platform::mime_type_for_path(path)};
  g_bytes_unref(bytes);
  return file;
}

}  // namespace zendaro
