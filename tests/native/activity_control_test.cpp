/*
 * Sends the test host's activity control commands to a fake input sampler, then reads that sampler
 * back through its ordinary probe methods, so parsing and effect are checked together. The answer
 * has two layers: the outer one is empty when the command name is unknown, the inner one holds a
 * result or the refusal text. For the anchor the tests also require that a refusal changes
 * nothing.
 */
#include <gtest/gtest.h>

#include "app/testhost/activity_control.hpp"
#include "platform/fake/input_sampler.hpp"
#include "util/clock.hpp"
#include "util/time.hpp"

using namespace zendaro;
using nlohmann::json;

namespace {
constexpr std::int64_t kNowMs = 1'700'000'000'000;
}

TEST(ActivityControlTest, InputSetScriptsTheReadingOrRefusesBadArguments) {
  struct Case {
    const char* name;
    json args;
    std::optional<std::uint64_t> reading;  // none: the source is gone
    bool refused = false;
  } cases[] = {
      {"defaults: input now", json::object(), 0},
      {"null args take the defaults", json(nullptr), 0},
      {"idle a while", {{"idleMs", 1500}}, 1500},
      {"hold reads 0 whatever idleMs says", {{"idleMs", 9000}, {"hold", true}}, 0},
      {"no source", {{"available", false}}, std::nullopt},
      {"negative", {{"idleMs", -1}}, 0, true},
      {"fraction", {{"idleMs", 1.5}}, 0, true},
      {"hold as text", {{"hold", "yes"}}, 0, true},
  };
  for (const auto& c : cases) {
    // Each row gets a new sampler, so a hold or a lost source set by one can't reach the next.
    ManualClock clock(time::from_epoch_ms(kNowMs));
    platform::FakeInputSampler sampler(clock);
    auto answer = testhost::handle_activity_control("input.set", c.args, sampler);
    ASSERT_TRUE(answer) << c.name;
    if (c.refused) {
      ASSERT_FALSE(*answer) << c.name;
      EXPECT_EQ(answer->error(), testhost::kInputSetArgsText) << c.name;
      continue;
    }
    ASSERT_TRUE(*answer) << c.name;
    auto reading = sampler.idle_ms();
    if (c.reading) {
      EXPECT_EQ(reading, platform::IdleReading(*c.reading)) << c.name;
      // The instant follows idleMs even under hold: that row reads 0 but must answer kNowMs -
      // 9000. Null arguments are no object and value() would throw on them, so they count as 0.
      const std::int64_t idle = c.args.is_object() ? c.args.value("idleMs", 0) : 0;
      EXPECT_EQ((**answer)["at"], json(kNowMs - idle)) << c.name;
    } else {
      EXPECT_FALSE(reading) << c.name;
    }
  }
}

TEST(ActivityControlTest, FrontmostSetIsWhatTheProbeAnswers) {
  platform::FakeInputSampler sampler;
  auto set = [&](const json& args) { return *testhost::handle_activity_control("frontmost.set", args, sampler); };
  ASSERT_TRUE(set({{"window", {{"app_name", "Firefox"}, {"window_title", "Docs"}, {"exe_path", "/usr/bin/firefox"}}}}));
  EXPECT_EQ(sampler.active_app_window(), (platform::ActiveAppWindow{"Firefox", "Docs", "/usr/bin/firefox"}));
  // A missing title is stored as empty text, a null path as no path.
  ASSERT_TRUE(set({{"window", {{"app_name", "Terminal"}, {"exe_path", nullptr}}}}));
  EXPECT_EQ(sampler.active_app_window(), (platform::ActiveAppWindow{"Terminal", "", std::nullopt}));
  // A missing window is refused, while an explicit null, below, clears it. An empty app name is
  // refused too.
  for (const json& bad : {json::object(), json{{"window", {{"app_name", ""}}}}, json{{"window", 5}},
                          json{{"window", {{"app_name", "X"}, {"exe_path", 3}}}}}) {
    auto refused = set(bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error(), testhost::kFrontmostSetArgsText);
  }
  ASSERT_TRUE(set({{"window", nullptr}}));
  EXPECT_EQ(sampler.active_app_window(), std::nullopt);
  EXPECT_FALSE(testhost::handle_activity_control("input.other", json::object(), sampler));
}

TEST(ActivityControlTest, AnchorSetIsWhatTheAnchorAnswers) {
  platform::FakeInputSampler sampler;
  auto set = [&](const json& args) { return *testhost::handle_activity_control("anchor.set", args, sampler); };
  EXPECT_EQ(sampler.foreground_anchor(), std::nullopt) << "none until a test sets one";
  ASSERT_TRUE(set({{"point", {2200, 400}}}));
  EXPECT_EQ(sampler.foreground_anchor(), (platform::ScreenPoint{2200, 400}));
  ASSERT_TRUE(set({{"point", {-5, 0}}}));
  EXPECT_EQ(sampler.foreground_anchor(), (platform::ScreenPoint{-5, 0}));
  // 4294967296 is 2^32: cut to 32 bits it would become 0 and pass for a point, so it must be
  // refused like a fraction or a wrong count.
  for (const json& bad : {json::object(), json{{"point", {1}}}, json{{"point", {1, 2, 3}}}, json{{"point", {1.5, 2}}},
                          json{{"point", {"1", 2}}}, json{{"point", {4294967296LL, 0}}}, json{{"point", {{"x", 1}}}}}) {
    auto refused = set(bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error(), testhost::kAnchorSetArgsText);
  }
  EXPECT_EQ(sampler.foreground_anchor(), (platform::ScreenPoint{-5, 0})) << "a refused point leaves the last one";
  ASSERT_TRUE(set({{"point", nullptr}}));
  EXPECT_EQ(sampler.foreground_anchor(), std::nullopt);
}
