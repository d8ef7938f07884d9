#include "platform/linux/desktop_entry.hpp"

#include <gio/gdesktopappinfo.h>

#include <cstdlib>
#include <memory>

namespace zendaro::platform {

namespace {

constexpr std::string_view kDesktopSuffix = ".desktop";

struct GFreeDeleter {
  void operator()(gchar* text) const { g_free(text); }
};
struct FreeDeleter {
  void operator()(char* text) const { std::free(text); }
};

// A launcher by its name: "x.desktop", not the hidden file ".desktop".
bool is_desktop_entry(std::string_view path) {
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name.size() > kDesktopSuffix.size() && name.ends_with(kDesktopSuffix);
}

std::unexpected<std::string> unable() { return std::unexpected(std::string(kUnableToChooseApp)); }

}  // namespace

std::expected<std::string, std::string> program_of_choice(const std::string& chosen) {
  if (!is_desktop_entry(chosen)) return chosen;
  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(chosen.c_str());
  if (info == nullptr) return unable();
  // The first word of Exec, without its field codes (%U, %f, ...) and arguments.
  const char* executable = g_app_info_get_executable(G_APP_INFO(info));
  std::unique_ptr<gchar, GFreeDeleter> found(executable != nullptr && *executable != '\0'
                                                 ? g_find_program_in_path(executable)
                                                 : nullptr);
  g_object_unref(info);
  if (!found) return unable();
  std::unique_ptr<char, FreeDeleter> resolved(realpath(found.get(), nullptr));
  return std::string(resolved ? resolved.get() : found.get());
}

}  // namespace zendaro::platform
