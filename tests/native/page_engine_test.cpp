/*
 * Checks which environment variables the engine sets for its own process and which of them it
 * keeps from launched programs. The tests put the process environment into a known state, call
 * apply, then look at the result through g_getenv, through a launch context after withhold, and
 * through the list from environment_without. That environment is shared by the whole process, so
 * the fixtures reset variables in TearDown. The table of backend choices works on plain arguments
 * and touches no variables.
 */
#include "platform/linux/page_engine.hpp"

#include "platform/linux/display_backend.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace zendaro::platform {
namespace {

// g_environ_getenv returns a pointer into env, so the value is copied into out before g_strfreev
// releases the array. An unset variable gives nullopt, which differs from one set to an empty
// string.
std::optional<std::string> launched_value(GAppLaunchContext* context, const char* name) {
  gchar** env = g_app_launch_context_get_environment(context);
  const char* value = g_environ_getenv(env, name);
  std::optional<std::string> out = value ? std::optional<std::string>(value) : std::nullopt;
  g_strfreev(env);
  return out;
}

bool holds(const std::vector<std::string>& environment, const std::string& entry) {
  return std::ranges::find(environment, entry) != environment.end();
}

class PageEngineTest : public ::testing::Test {
 protected:
  // apply writes to the real process environment, which outlives the fixture; a leftover value
  // would look like a developer's own choice to a later test.
  void TearDown() override { g_unsetenv("JSC_useJIT"); }
  PageEngineEnvironment engine;
};

TEST_F(PageEngineTest, SetsTheEngineOptionsForThePagesButNotForWhatTheProgramLaunches) {
  g_unsetenv("JSC_useJIT");
  g_setenv("ZENDARO_PAGE_ENGINE_TEST", "kept", TRUE);
  engine.apply();
  // The second call finds the 0 written by the first. The name must stay listed, and listed once,
  // rather than be taken for a developer's value.
  engine.apply();
  EXPECT_STREQ(g_getenv("JSC_useJIT"), "0");
  EXPECT_EQ(engine.applied(), std::vector<std::string>{"JSC_useJIT"});

  GAppLaunchContext* context = g_app_launch_context_new();
  engine.withhold(context);
  EXPECT_EQ(launched_value(context, "JSC_useJIT"), std::nullopt);
  EXPECT_EQ(launched_value(context, "ZENDARO_PAGE_ENGINE_TEST"), "kept");
  g_object_unref(context);

  const auto replacement = engine.environment_without();
  EXPECT_FALSE(std::ranges::any_of(replacement, [](const std::string& e) { return e.starts_with("JSC_useJIT="); }));
  EXPECT_TRUE(holds(replacement, "ZENDARO_PAGE_ENGINE_TEST=kept"));
  g_unsetenv("ZENDARO_PAGE_ENGINE_TEST");
}

TEST_F(PageEngineTest, ADevelopersOwnValueWinsAndReachesEverythingLaunched) {
  g_setenv("JSC_useJIT", "1", TRUE);
  engine.apply();
  EXPECT_STREQ(g_getenv("JSC_useJIT"), "1");
  // A value that was there first is not recorded as applied, so withhold leaves it in and launched
  // programs see the same 1.
  EXPECT_TRUE(engine.applied().empty());

  GAppLaunchContext* context = g_app_launch_context_new();
  engine.withhold(context);
  EXPECT_EQ(launched_value(context, "JSC_useJIT"), "1");
  g_object_unref(context);
  EXPECT_TRUE(holds(engine.environment_without(), "JSC_useJIT=1"));
}

struct BackendCase {
  const char* name;
  // nullopt stands for an unset variable and an empty view for one set to nothing. The rows expect
  // both to count as absent.
  std::optional<std::string_view> wayland_display, display, gdk_backend;
  std::optional<std::string_view> chosen;
};

TEST(DisplayBackendChoice, X11OnlyWhereXWaylandIsThereAndNoBackendIsChosen) {
  const BackendCase cases[] = {
      {"Wayland with XWayland", "wayland-0", ":0", std::nullopt, "x11"},
      {"Wayland with XWayland, GDK_BACKEND empty", "wayland-0", ":0", "", "x11"},
      {"the person chose Wayland", "wayland-0", ":0", "wayland", std::nullopt},
      {"the person chose X11", "wayland-0", ":0", "x11", std::nullopt},
      {"Wayland without XWayland", "wayland-0", std::nullopt, std::nullopt, std::nullopt},
      {"Wayland, DISPLAY empty", "wayland-0", "", std::nullopt, std::nullopt},
      {"plain X11", std::nullopt, ":0", std::nullopt, std::nullopt},
      {"X11, WAYLAND_DISPLAY empty", "", ":0", std::nullopt, std::nullopt},
      {"no display at all", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(chosen_gdk_backend(c.wayland_display, c.display, c.gdk_backend), c.chosen) << c.name;
}

class DisplayBackendEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Values are copied because the tests change these variables afterwards; nullopt records that
    // one was unset, so TearDown unsets it instead of leaving it empty.
    for (const char* name : kNames) {
      const char* value = g_getenv(name);
      saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved) {
      if (value) g_setenv(name, value->c_str(), TRUE);
      else g_unsetenv(name);
    }
  }
  // JSC_useJIT is saved too because apply may set it alongside the backend.
  static constexpr const char* kNames[] = {"WAYLAND_DISPLAY", "DISPLAY", "GDK_BACKEND", "JSC_useJIT"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
  PageEngineEnvironment engine;
};

TEST_F(DisplayBackendEnvironmentTest, OnXWaylandGtkTakesX11AndLaunchedProgramsDoNot) {
  g_setenv("WAYLAND_DISPLAY", "wayland-0", TRUE);
  g_setenv("DISPLAY", ":0", TRUE);
  g_unsetenv("GDK_BACKEND");
  engine.apply();
  EXPECT_STREQ(g_getenv("GDK_BACKEND"), "x11");
  GAppLaunchContext* context = g_app_launch_context_new();
  engine.withhold(context);
  EXPECT_EQ(launched_value(context, "GDK_BACKEND"), std::nullopt);
  // The engine reads this variable but did not set it, so it is passed on and a launched program
  // still sees the Wayland session.
  EXPECT_EQ(launched_value(context, "WAYLAND_DISPLAY"), "wayland-0");
  g_object_unref(context);
  EXPECT_FALSE(std::ranges::any_of(engine.environment_without(), [](const std::string& e) { return e.starts_with("GDK_BACKEND="); }));
}

TEST_F(DisplayBackendEnvironmentTest, APersonsOwnBackendIsKeptAndPassedOn) {
  g_setenv("WAYLAND_DISPLAY", "wayland-0", TRUE);
  g_setenv("DISPLAY", ":0", TRUE);
  g_setenv("GDK_BACKEND", "wayland", TRUE);
  engine.apply();
  EXPECT_STREQ(g_getenv("GDK_BACKEND"), "wayland");
  EXPECT_TRUE(holds(engine.environment_without(), "GDK_BACKEND=wayland"));
}

}  // namespace
}  // namespace zendaro::platform
