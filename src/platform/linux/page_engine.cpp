#include "platform/linux/page_engine.hpp"

#include <algorithm>

extern char** environ;

namespace zendaro::platform {

void PageEngineEnvironment::apply() {
  std::lock_guard lock(mutex_);
  for (const auto& setting : kPageEngineSettings) {
    const std::string name(setting.name);
    if (g_getenv(name.c_str()) != nullptr) continue;
    g_setenv(name.c_str(), std::string(setting.value).c_str(), FALSE);
    applied_.push_back(name);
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
