#include "platform/linux/page_engine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace zendaro::platform {
namespace {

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
  void TearDown() override { g_unsetenv("JSC_useJIT"); }
  PageEngineEnvironment engine;
};

TEST_F(PageEngineTest, SetsTheEngineOptionsForThePagesButNotForWhatTheProgramLaunches) {
  g_unsetenv("JSC_useJIT");
  g_setenv("ZENDARO_PAGE_ENGINE_TEST", "kept", TRUE);
  engine.apply();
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
  EXPECT_TRUE(engine.applied().empty());

  GAppLaunchContext* context = g_app_launch_context_new();
  engine.withhold(context);
  EXPECT_EQ(launched_value(context, "JSC_useJIT"), "1");
  g_object_unref(context);
  EXPECT_TRUE(holds(engine.environment_without(), "JSC_useJIT=1"));
}

}  // namespace
}  // namespace zendaro::platform
