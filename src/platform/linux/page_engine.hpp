#pragma once

#include <gio/gio.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zendaro::platform {

// Settings of the JavaScript engine that runs the app's pages. WebKit's web process reads them
// from its environment, which it inherits from this program's when WebKit starts it.
struct PageEngineSetting {
  std::string_view name;
  std::string_view value;
};

// The pages run on the engine's interpreter. With its JIT tiers on, the three windows' pages
// held about 27 MB more (compiled code, tier-up profiles, compiler threads) for a UI that renders
// a few times a second; the interpreter spends less CPU while main is hidden and about a core's
// percent more while it shows.
inline constexpr PageEngineSetting kPageEngineSettings[] = {{"JSC_useJIT", "0"}};

// What this program set of the settings, and what the programs it starts get of them.
class PageEngineEnvironment {
 public:
  // Sets each setting that the environment does not already set (a developer's own value wins)
  // and remembers which it set; so too GDK_BACKEND when `chosen_gdk_backend` picks one. Call
  // first thing in main, before GTK starts: the environment is not safe to change once other
  // threads run.
  void apply();

  // The names apply set.
  std::vector<std::string> applied() const;

  // A program launched through `context` gets the environment without the settings this program
  // set, so a browser opened for a link runs its own engine as usual.
  void withhold(GAppLaunchContext* context) const;

  // This program's environment without the settings it set, as NAME=VALUE entries: what it hands
  // to the program that replaces it, which sets them again itself.
  std::vector<std::string> environment_without() const;

 private:
  void set_unless_given(const std::string& name, std::string_view value);

  mutable std::mutex mutex_;
  std::vector<std::string> applied_;
};

// The program's own.
PageEngineEnvironment& page_engine_environment();

}  // namespace zendaro::platform
