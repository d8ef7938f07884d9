/*
 * Sends activity commands by name through the registry and checks their JSON answers, log lines
 * and effect on shared state. The fixture builds an application context around a hand-moved clock
 * and a fake input sampler, so the expected times are exact offsets from the start instant.
 * Commands in one test share that state, which makes their order part of what is tested.
 */
#include "commands/activity_commands.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <limits>
#include <thread>

#include "lib/app_context.hpp"
#include "lib/shared_state.hpp"
#include "platform/fake/input_sampler.hpp"
#include "services/activity_metrics.hpp"
#include "services/activity_monitor.hpp"
#include "util/log.hpp"
#include "util/time.hpp"

namespace zendaro {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using nlohmann::ordered_json;
// The instant the manual clock starts at. The log line expected in MonitorStartStopAndLastActivity
// spells out the same number, so the two must change together.
constexpr std::int64_t kStartMs = 1'700'000'000'000;

class ActivityCommandsTest : public ::testing::Test {
 protected:
  ActivityCommandsTest() : app(main, clock, 1, 1) {
    app.manage<platform::InputSampler>(sampler);
    register_shared_state(app, clock);
    // EXPECT is used because the ASSERT macros return from the function they are in, which a
    // constructor does not allow.
    EXPECT_TRUE(register_activity_commands(app.registry()));
  }
  // Runs before any member is destroyed, so the shared state shuts down while the clock, the
  // sampler and the context still exist.
  ~ActivityCommandsTest() override { shut_down_shared_state(app); }

  // Turns the callback answer into a plain return value by waiting on a future. The callback
  // refers to the local promise, which holds because the function waits for the answer; a command
  // that gave none would block the test here.
  Outcome call(const std::string& name, const json& args = json::object()) {
    std::promise<Outcome> answer;
    auto future = answer.get_future();
    app.registry().dispatch(name, args, CommandContext{"main", &app}, [&answer](Outcome o) { answer.set_value(o); });
    return future.get();
  }

  // Member order matters: the sampler and the context are built from the clock, and the context
  // also from main, so both come later and are destroyed earlier. The capture comes first and so
  // covers the setup as well.
  log::Capture logs;
  ManualExecutor main;
  ManualClock clock{time::from_epoch_ms(kStartMs)};
  std::shared_ptr<platform::FakeInputSampler> sampler = std::make_shared<platform::FakeInputSampler>(clock);
  AppContext app;
};

// The switch keeps the requested value even where the microphone probe is not supported, so
// enabled and supported are reported apart.
TEST_F(ActivityCommandsTest, MicrophoneSwitchAndProbeBoundary) {
  EXPECT_EQ(call("get_mic_activity_status")->dump(), R"({"enabled":false,"supported":false})");
  EXPECT_EQ(call("set_mic_activity_enabled", {{"enabled", true}})->dump(), R"({"enabled":true,"supported":false})");
  EXPECT_EQ(call("get_mic_activity_status")->dump(), R"({"enabled":true,"supported":false})");

  auto monitor = app.state<ActivityMonitorState>();
  // The results fit seconds times 1000 less 5000, with a floor of 2000. So 60 gives 60000 - 5000 =
  // 55000, 7 gives exactly 2000, and 0 is lifted to 2000. For the largest input the product must
  // stop at the type's maximum instead of wrapping, before 5000 is taken off.
  const std::pair<json, std::uint64_t> boundaries[] = {
      {0, 2000}, {7, 2000}, {60, 55000}, {std::numeric_limits<std::uint64_t>::max(),
                                          std::numeric_limits<std::uint64_t>::max() - 5000}};
  for (const auto& [seconds, ms] : boundaries) {
    ASSERT_TRUE(call("set_mic_probe_boundary", {{"boundarySeconds", seconds}})) << seconds;
    EXPECT_EQ(monitor->mic_probe_boundary(), ms) << seconds;
  }
  // A negative number, a fraction and a number sent as text must each be refused. Searching at
  // position 0 alone checks the start of the message and leaves its detail open.
  for (const json& bad : {json(-1), json(1.5), json("60")}) {
    auto refused = call("set_mic_probe_boundary", {{"boundarySeconds", bad}});
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().rfind("invalid args `boundarySeconds` for command `set_mic_probe_boundary`: ", 0), 0u)
        << refused.error();
  }
  // The refused calls have left the last accepted boundary in place.
  EXPECT_EQ(monitor->mic_probe_boundary(), std::numeric_limits<std::uint64_t>::max() - 5000);
}

TEST_F(ActivityCommandsTest, MonitorStartStopAndLastActivity) {
  EXPECT_EQ(*call("get_last_activity_time"), json(kStartMs));
  EXPECT_NE(logs.out().find("[COMMAND] 📞 get_last_activity_time called, returning: 1700000000000"), std::string::npos);
  ASSERT_TRUE(call("start_activity_monitoring"));
  // A second start is no error: it succeeds, logs that the monitor is already running and leaves
  // it running.
  ASSERT_TRUE(call("start_activity_monitoring"));
  EXPECT_TRUE(app.state<ActivityMonitorState>()->running());
  ASSERT_TRUE(call("stop_activity_monitoring"));
  EXPECT_FALSE(app.state<ActivityMonitorState>()->running());
  const std::string out = logs.out();
  for (const char* line : {"[COMMAND] 📞 Frontend called start_activity_monitoring",
                           "[ACTIVITY_MONITOR] 🚀 Starting system-wide activity monitoring...",
                           "[COMMAND] ✅ Activity monitoring command completed",
                           "[ACTIVITY_MONITOR] ⚠️  Already running, skipping start",
                           "[COMMAND] 📞 Frontend called stop_activity_monitoring"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line;
  }

  // The last argument takes the idle source away, and a start must then fail with a message
  // instead of reporting success.
  sampler->set_input(0, false, false);
  auto refused = call("start_activity_monitoring");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "System idle time is not available in this desktop session");
}

// No sampler runs while nothing tracks: the command takes one reading itself, and an older
// reading (or none at all) leaves the stored instant where it is.
TEST_F(ActivityCommandsTest, LastActivityWithoutASamplerTakesOneReadingAndNeverGoesBack) {
  struct Step {
    const char* name;
    std::chrono::seconds advance;
    std::uint64_t idle_ms;
    bool available;
    std::int64_t expected;
  };
  // Steps build on one another, as neither clock nor stored instant is reset. First, 10 s less 3 s
  // idle gives 7 s. At 15 s, 60 s idle points before the start, so 7 s stays. At 35 s, no idle
  // time gives 35 s. At 65 s there is no reading, so 35 s stays.
  const Step steps[] = {
      {"input 3 s ago, 10 s after the start", 10s, 3000, true, kStartMs + 7000},
      {"an older input than the stored one", 5s, 60'000, true, kStartMs + 7000},
      {"input just now", 20s, 0, true, kStartMs + 35'000},
      {"no idle source: nothing read", 30s, 0, false, kStartMs + 35'000},
  };
  for (const auto& step : steps) {
    clock.advance(step.advance);
    sampler->set_input(step.idle_ms, false, step.available);
    EXPECT_EQ(*call("get_last_activity_time"), json(step.expected)) << step.name;
  }
}

TEST_F(ActivityCommandsTest, MetricsStayZeroWithBothInstants) {
  // The ordered type keeps the keys as written here, so comparing the dumps also checks the order
  // of the fields in the answer.
  const ordered_json zero = {{"keystrokes", 0},    {"mouse_clicks", 0},   {"left_clicks", 0},
                             {"right_clicks", 0},  {"middle_clicks", 0},  {"scroll_events", 0},
                             {"scroll_distance_units", 0}, {"mouse_distance_px", 0},
                             {"session_start", kStartMs}, {"last_updated", kStartMs + 5000}};
  clock.advance(5s);
  EXPECT_EQ(call("get_activity_metrics")->dump(), zero.dump());

  ASSERT_TRUE(call("reset_activity_metrics"));
  ASSERT_TRUE(call("start_metrics_tracking"));
  // The counter thread ends at once on this platform, and says why.
  auto metrics = app.state<ActivityMetricsState>();
  // The deadline uses the real clock because the manual one moves only when the test advances it;
  // a thread that did not end would fail the check below instead of hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (metrics->tracking() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_FALSE(metrics->tracking());
  ASSERT_TRUE(call("stop_metrics_tracking"));
  clock.advance(1s);
  auto read = *call("get_activity_metrics");
  // The reset at 5 s began a new session, while last_updated follows the clock at the time of
  // reading, now 6 s, although nothing was counted.
  EXPECT_EQ(read["session_start"], json(kStartMs + 5000));
  EXPECT_EQ(read["last_updated"], json(kStartMs + 6000));
  EXPECT_EQ(read["keystrokes"], json(0));

  // Only the metrics thread's own lines are written from another thread; wait for the last.
  const auto logged = std::chrono::steady_clock::now() + 5s;
  while (logs.out().find("[ACTIVITY_METRICS] 🛑 Stopped tracking metrics") == std::string::npos &&
         std::chrono::steady_clock::now() < logged) {
    std::this_thread::yield();
  }
  // Copied after the wait, so the lines written by the metrics thread are in the text searched
  // below.
  const std::string out = logs.out();
  for (const char* line : {"[ACTIVITY_METRICS] 🔄 Metrics reset to zero",
                           "[ACTIVITY_METRICS] 🚀 Starting detailed activity metrics tracking...",
                           "[ACTIVITY_METRICS] ⚠️  Detailed metrics only supported on Windows",
                           "[ACTIVITY_METRICS] 🛑 Stopped tracking metrics"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace zendaro
