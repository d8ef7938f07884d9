#include "platform/linux/page_engine.hpp"

#include <algorithm>
#include <optional>

#include "platform/linux/display_backend.hpp"

extern char** environ;

namespace zendaro::platform {

namespace {
std::optional<std::string_view> variable(const char* name) {
  const char* value = g_getenv(name);
  return value ? std::optional<std::string_view>(value) : std::nullopt;
}
}  // namespace

void PageEngineEnvironment::set_unless_given(const std::string& name, std::string_view value) {
  if (g_getenv(name.c_str()) != nullptr || std::ranges::find(applied_, name) != applied_.end()) return;
  g_setenv(name.c_str(), std::string(value).c_str(), FALSE);
  applied_.push_back(name);
}

void PageEngineEnvironment::apply() {
  std::lock_guard lock(mutex_);
  for (const auto& setting : kPageEngineSettings) set_unless_given(std::string(setting.name), setting.value);
  // Windows, tray and shortcut on XWayland: a program launched for a link runs on the session's own
  // backend, so it is withheld like the engine settings.
  const auto backend = chosen_gdk_backend(variable("WAYLAND_DISPLAY"), variable("DISPLAY"), variable("GDK_BACKEND"));
  if (backend) {
    // An empty GDK_BACKEND is no choice: it is replaced, not kept.
    g_unsetenv("GDK_BACKEND");
    set_unless_given("GDK_BACKEND", *backend);
  }
}

std::vector<std::string> PageEngineEnvironment::applied() const {
  std::lock_guard lock(mutex_);
  return applied_;
}

void PageEngineEnvironment::withhold(GAppLaunchContext* context) const {
  for (const auto& name : applied()) g_app_launch_context_unsetenv(context, name.c_str());
}

std::vector<std::string> PageEngineEnvironment::environment_without() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    if (std::ranges::find(applied_, text.substr(0, text.find('='))) == applied_.end()) out.emplace_back(text);
  }
  return out;
}

PageEngineEnvironment& page_engine_environment() {
  static PageEngineEnvironment environment;
  return environment;
}

}  // namespace zendaro::platform
