/*
 * Finds an icon for a running program and saves it as a PNG. The installed desktop entries are
 * narrowed to those that match the program, best matches first, and each is tried in turn until
 * one yields an icon that can be loaded and written. The outcome and entry reported are those of
 * the last one tried.
 */
#include "platform/linux/app_icon_lookup.hpp"

#include <gio/gdesktopappinfo.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace zendaro::platform {

namespace {

namespace fs = std::filesystem;

constexpr int kIconPixels = 128;

// Symlinks resolved, so /usr/bin/x and the /proc/PID/exe target of the same program compare equal.
std::string real_path(const fs::path& path) {
  std::error_code error;
  auto real = fs::canonical(path, error);
  // A path that cannot be resolved, such as a deleted file, is only tidied as text, so it can
  // still equal the same spelling.
  return error ? path.lexically_normal().string() : real.string();
}

// A bare command name is looked up in PATH first. Empty means no executable was found, and it
// cannot match because the caller compares only against a non-empty path.
std::string entry_executable(GAppInfo* info) {
  const char* exec = g_app_info_get_executable(info);
  if (!exec || !*exec) return {};
  if (g_path_is_absolute(exec)) return real_path(exec);
  gchar* found = g_find_program_in_path(exec);
  if (!found) return {};
  std::string out = real_path(found);
  g_free(found);
  return out;
}

bool same_ascii_case_insensitive(const char* a, const std::string& b) {
  return a && g_ascii_strcasecmp(a, b.c_str()) == 0;
}

std::string entry_name(GAppInfo* info) {
  if (G_IS_DESKTOP_APP_INFO(info)) {
    if (const char* file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info))) return file;
  }
  const char* id = g_app_info_get_id(info);
  return id ? id : "desktop entry";
}

// Entries whose executable is the program first, then those whose window class is the app's;
// each entry once.
std::vector<GAppInfo*> matching_entries(GList* all, const AppIconLookup::Request& request) {
  const std::string wanted = real_path(request.exe_path);
  // Both vectors borrow their pointers from the list, which must stay alive while they are used.
  std::vector<GAppInfo*> by_exe;
  std::vector<GAppInfo*> by_class;
  for (GList* item = all; item; item = item->next) {
    auto* info = static_cast<GAppInfo*>(item->data);
    if (!wanted.empty() && entry_executable(info) == wanted) {
      by_exe.push_back(info);
    } else if (G_IS_DESKTOP_APP_INFO(info) && !request.app_name.empty() &&
               same_ascii_case_insensitive(g_desktop_app_info_get_startup_wm_class(G_DESKTOP_APP_INFO(info)),
                                           request.app_name)) {
      by_class.push_back(info);
    }
  }
  by_exe.insert(by_exe.end(), by_class.begin(), by_class.end());
  return by_exe;
}

// The caller owns the returned pixbuf and must unref it. Null covers an entry without an icon, a
// name the theme lacks and an image that fails to load.
GdkPixbuf* themed_icon(GAppInfo* info) {
  GIcon* icon = g_app_info_get_icon(info);
  if (!icon) return nullptr;
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  if (!theme) return nullptr;
  // The forced size scales the image when the theme has no icon of exactly this size.
  GtkIconInfo* found = gtk_icon_theme_lookup_by_gicon(theme, icon, kIconPixels, GTK_ICON_LOOKUP_FORCE_SIZE);
  if (!found) return nullptr;
  GdkPixbuf* pixbuf = gtk_icon_info_load_icon(found, nullptr);
  g_object_unref(found);
  return pixbuf;
}

}  // namespace

AppIconLookup::Answer GtkAppIconLookup::save_png(const Request& request) {
  GList* all = g_app_info_get_all();
  const auto entries = matching_entries(all, request);
  Answer answer;
  answer.found = Found::NoDesktopEntry;
  for (GAppInfo* info : entries) {
    answer.entry = entry_name(info);
    GdkPixbuf* pixbuf = themed_icon(info);
    if (!pixbuf) {
      // Not final: a later entry may still have an icon, and its result replaces this one.
      answer.found = Found::NoUsableIcon;
      continue;
    }
    // Written beside the target, then renamed: a page never sees half a PNG.
    const fs::path partial = request.target.string() + ".partial";
    GError* error = nullptr;
    const gboolean saved = gdk_pixbuf_save(pixbuf, partial.c_str(), "png", &error, nullptr);
    g_object_unref(pixbuf);
    std::error_code moved;
    if (saved) fs::rename(partial, request.target, moved);
    if (saved && !moved) {
      answer.found = Found::Saved;
      break;
    }
    answer.found = Found::WriteFailed;
    // The GError is set when saving failed; otherwise the rename was what failed. The message is
    // read before the error is freed.
    answer.detail = error ? error->message : moved.message();
    g_clear_error(&error);
    std::error_code ignored;
    fs::remove(partial, ignored);
  }
  // Freed only after the loop, since the matched entries point into this list.
  g_list_free_full(all, g_object_unref);
  return answer;
}

}  // namespace zendaro::platform
