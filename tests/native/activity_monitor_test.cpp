/*
 * Checks the rule that turns an idle reading into an activity instant, the microphone boundary
 * arithmetic, and the sampler thread from start to shut down. The fixture runs the monitor on a
 * manual clock, a scripted sampler and an executor the test drains, so a second passes only when a
 * test says so. In a round the clock moves, the thread reads and sleeps again, and the drain
 * delivers the event. A test must see the thread asleep before it advances the clock, or the
 * second may pass before the thread waits for it.
 */
#include "services/activity_monitor.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "events/event_bus.hpp"
#include "platform/fake/input_sampler.hpp"
#include "util/clock.hpp"
#include "util/log.hpp"
#include "util/time.hpp"

namespace zendaro {
namespace {

using namespace std::chrono_literals;
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kStartMs = 1'700'000'000'000;

TEST(ActivityCandidate, InputLimitStepAndSaturation) {
  struct Case {
    const char* name;
    std::uint64_t now, idle, last;
    std::optional<std::uint64_t> expected;
  };
  // The instant is now minus idle, 10'000 - 1999 = 8001, and counts only if it lies more than 250
  // ms past the stored one. In the saturation row kMax - 100 + 250 would wrap to 149 and make kMax
  // look like news.
  const Case cases[] = {
      {"1999 ms is input", 10'000, 1999, 0, 8001},
      {"2000 ms is not", 10'000, 2000, 0, std::nullopt},
      {"250 ms after the stored instant is no news", 10'250, 0, 10'000, std::nullopt},
      {"251 ms after it is", 10'251, 0, 10'000, 10'251},
      {"before the stored instant", 9'000, 0, 10'000, std::nullopt},
      {"an idle reading past now gives instant 0", 500, 1000, 0, std::nullopt},
      {"the threshold saturates at the maximum", kMax, 0, kMax - 100, std::nullopt},
      {"steady input a second later", 11'000, 0, 10'000, 11'000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(activity_candidate(c.now, c.idle, c.last), c.expected) << c.name;
  }
}

TEST(MicProbeBoundary, FiveSecondsShortNeverUnderTwo) {
  // The seconds become milliseconds less 5000, with a floor of 2000: 7 gives 2000, 8 gives 3000.
  // For kMax the multiplication has to saturate before the 5000 comes off.
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {
      {0, 2000}, {7, 2000}, {8, 3000}, {60, 55000}, {120, 115000}, {kMax, kMax - 5000}};
  for (auto [seconds, ms] : cases) EXPECT_EQ(mic_probe_boundary_ms(seconds), ms) << seconds;
}

// Hands out scripted readings one per read and counts the reads, so a test knows exactly
// when a round has sampled.
class ScriptedSampler final : public platform::InputSampler {
 public:
  std::optional<platform::ActiveAppWindow> active_app_window() override { return std::nullopt; }
  std::expected<void, std::string> idle_source() override {
    std::lock_guard lock(mutex_);
    if (!available_) return std::unexpected(std::string("no source in this test"));
    return {};
  }
  platform::IdleReading idle_ms() override {
    std::lock_guard lock(mutex_);
    // Whoever waits for this count knows that a reading was handed out, not that the monitor has
    // dealt with it. That is why a round also waits for the thread to sleep again.
    ++reads_;
    changed_.notify_all();
    if (readings_.empty()) return steady_;
    auto next = readings_.front();
    readings_.pop_front();
    return next;
  }
  void push(platform::IdleReading reading) {
    std::lock_guard lock(mutex_);
    readings_.push_back(std::move(reading));
  }
  // What every read answers once the script is used up.
  void set_steady(platform::IdleReading reading) {
    std::lock_guard lock(mutex_);
    steady_ = std::move(reading);
  }
  void set_available(bool available) {
    std::lock_guard lock(mutex_);
    available_ = available;
  }
  int reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
  }
  bool wait_for_reads(int count) {
    std::unique_lock lock(mutex_);
    // The total is compared, so a read that came before the wait still counts. The five seconds
    // are real time and turn a stuck thread into a failure instead of a hang.
    return changed_.wait_for(lock, 5s, [&] { return reads_ >= count; });
  }

 private:
  // Guards all the fields below: tests script the readings while the monitor's thread takes them.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<platform::IdleReading> readings_;
  // A minute idle is far beyond the 2000 ms limit, so a round without a script emits nothing.
  platform::IdleReading steady_ = std::uint64_t{60'000};
  bool available_ = true;
  int reads_ = 0;
};

// The monitor treats the two gaps differently: after Failed it goes on sampling, after SourceGone
// its thread ends.
platform::IdleReading failed() { return std::unexpected(platform::IdleGap{platform::IdleGapKind::Failed, "lost"}); }
platform::IdleReading gone() { return std::unexpected(platform::IdleGap{platform::IdleGapKind::SourceGone, "gone"}); }

class ActivityMonitorTest : public ::testing::Test {
 protected:
  ActivityMonitorTest() {
    events.listen_native(std::string(kSystemActivityEvent),
                         [this](const nlohmann::ordered_json& payload) { emitted.push_back(payload.get<std::uint64_t>()); });
  }

  std::uint64_t now_ms() const { return static_cast<std::uint64_t>(time::to_epoch_ms(clock.now())); }

  // One second passes; answers once the sampler has read and is back asleep.
  void round(bool sleeps_again = true) {
    // Taken before the clock moves; afterwards the new read might already be counted, and the wait
    // would ask for one too many.
    const int before = sampler->reads();
    ASSERT_TRUE(clock.advance(1s));
    ASSERT_TRUE(sampler->wait_for_reads(before + 1));
    if (sleeps_again) {
      ASSERT_TRUE(clock.wait_for_sleepers(1));
    }
    // Drained last: once the thread sleeps again it is done with the reading, so an event from
    // this round is already queued.
    main.drain();
  }

  // The order of these members matters: events is built from main, and monitor from events, clock
  // and sampler. Destruction runs the other way, so the monitor goes before what it uses.
  ManualClock clock{time::from_epoch_ms(kStartMs)};
  ManualExecutor main;
  EventBus events{main};
  std::shared_ptr<ScriptedSampler> sampler = std::make_shared<ScriptedSampler>();
  log::Capture logs;
  ActivityMonitorState monitor{events, clock, sampler};
  std::vector<std::uint64_t> emitted;
};

TEST_F(ActivityMonitorTest, InputIsEmittedOnceARoundWithItsInstant) {
  EXPECT_EQ(monitor.last_activity_time(), kStartMs);
  ASSERT_TRUE(monitor.start());
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  sampler->push(std::uint64_t{0});     // typing: the instant is now
  sampler->push(std::uint64_t{1999});  // 1 ms after the stored instant: no news
  sampler->push(std::uint64_t{2000});  // not input at all
  sampler->set_steady(std::uint64_t{0});
  round();
  EXPECT_EQ(emitted, (std::vector<std::uint64_t>{kStartMs + 1000}));
  round();
  round();
  EXPECT_EQ(emitted.size(), 1u);
  for (int i = 0; i < 3; ++i) round();
  // Rounds four to six read the steady 0, a full second past the stored instant each time, so each
  // of them is news.
  EXPECT_EQ(emitted, (std::vector<std::uint64_t>{kStartMs + 1000, kStartMs + 4000, kStartMs + 5000, kStartMs + 6000}));
  EXPECT_EQ(monitor.last_activity_time(), kStartMs + 6000);
  EXPECT_NE(logs.out().find("[ACTIVITY_MONITOR] ✅ Event emitted to frontend"), std::string::npos);
}

TEST_F(ActivityMonitorTest, HeartbeatEveryTenthRound) {
  ASSERT_TRUE(monitor.start());
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  for (int i = 0; i < 10; ++i) round();
  const std::string out = logs.out();
  EXPECT_NE(out.find("[ACTIVITY_MONITOR] 💓 Still monitoring... (idle time: 60000ms)"), std::string::npos) << out;
  EXPECT_TRUE(emitted.empty());
}

TEST_F(ActivityMonitorTest, TwoStartsOneThreadBothSucceed) {
  ASSERT_TRUE(monitor.start());
  ASSERT_TRUE(monitor.start());
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  // A second thread would show as a second sleeper, so it gets 100 ms of real time to appear. The
  // single read after one round confirms there is none.
  EXPECT_FALSE(clock.wait_for_sleepers(2, 100ms));
  EXPECT_NE(logs.out().find("[ACTIVITY_MONITOR] ⚠️  Already running, skipping start"), std::string::npos);
  sampler->set_steady(std::uint64_t{0});
  round();
  EXPECT_EQ(sampler->reads(), 1);
  EXPECT_EQ(emitted.size(), 1u);
}

TEST_F(ActivityMonitorTest, StopWakesTheSamplerAndAStartRightAfterTakesOver) {
  monitor.stop();  // without a start: succeeds, bumps the generation
  ASSERT_TRUE(monitor.start());
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  monitor.stop();
  // Woken and joined without a second passing: it read nothing.
  EXPECT_FALSE(clock.wait_for_sleepers(1, 0ms));
  EXPECT_EQ(sampler->reads(), 0);
  EXPECT_FALSE(monitor.running());

  ASSERT_TRUE(monitor.start());
  // Stopped at once, perhaps before the thread ever slept. The next start must neither take it for
  // a running one nor leave two threads behind.
  monitor.stop();
  ASSERT_TRUE(monitor.start());
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  EXPECT_FALSE(clock.wait_for_sleepers(2, 100ms));
  sampler->set_steady(std::uint64_t{0});
  round();
  round();
  EXPECT_EQ(sampler->reads(), 2);
  EXPECT_EQ(emitted.size(), 2u);
  const std::string out = logs.out();
  EXPECT_NE(out.find("[COMMAND] ✅ Stop command completed"), std::string::npos);
  EXPECT_NE(out.find("[ACTIVITY_MONITOR] 🛑 Stopped monitoring"), std::string::npos);
}

TEST_F(ActivityMonitorTest, AFailedReadIsNoInputAndIsLoggedOnceUntilOneSucceeds) {
  ASSERT_TRUE(monitor.start());
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  sampler->push(failed());
  sampler->push(failed());
  sampler->push(std::uint64_t{0});
  sampler->push(failed());
  round();
  round();
  EXPECT_TRUE(emitted.empty());
  round();
  EXPECT_EQ(emitted.size(), 1u);
  round();
  const std::string err = logs.err();
  size_t count = 0;
  for (size_t at = err.find("No idle time reading"); at != std::string::npos; at = err.find("No idle time reading", at + 1)) ++count;
  // Three failures but two lines: the second failure in a row stays silent, and the good reading
  // in between lets the last one be logged again.
  EXPECT_EQ(count, 2u) << err;
  EXPECT_TRUE(monitor.running());
}

TEST_F(ActivityMonitorTest, ASourceGoneForGoodEndsTheSamplerAndANewStartSamples) {
  ASSERT_TRUE(monitor.start());
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  sampler->push(gone());
  // The thread ends on this reading and never sleeps again, so the round must not wait for a
  // sleeper.
  round(false);
  // The thread ends a little after its read was counted, and the manual clock can't show when, so
  // this polls in real time.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (monitor.running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_FALSE(monitor.running());

  ASSERT_TRUE(monitor.start());
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  sampler->set_steady(std::uint64_t{0});
  round();
  EXPECT_EQ(emitted.size(), 1u);
  EXPECT_EQ(logs.out().find("Already running"), std::string::npos);
}

TEST_F(ActivityMonitorTest, NoSourceFailsTheStartWithTheTextAndLogsTheReasonOnce) {
  sampler->set_available(false);
  for (int i = 0; i < 2; ++i) {
    auto started = monitor.start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), kNoIdleSourceText);
  }
  EXPECT_FALSE(monitor.running());
  const std::string err = logs.err();
  EXPECT_NE(err.find("no source in this test"), std::string::npos);
  // With the check above, the first and last match being the same place proves that two failed
  // starts logged the reason once.
  EXPECT_EQ(err.find("no source in this test"), err.rfind("no source in this test"));
  sampler->set_available(true);
  EXPECT_TRUE(monitor.start());
}

TEST_F(ActivityMonitorTest, ShutDownJoinsTheSamplerAndRefusesLaterStarts) {
  ASSERT_TRUE(monitor.start());
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  monitor.shut_down();
  EXPECT_FALSE(clock.wait_for_sleepers(1, 0ms));
  // Unlike stop, shut_down is final: the source is still there, yet a start is refused. A second
  // shut_down must also return.
  EXPECT_FALSE(monitor.start());
  monitor.shut_down();
}

TEST_F(ActivityMonitorTest, MicSwitchIsStoredAndNeverSupported) {
  EXPECT_FALSE(monitor.mic_status().enabled);
  auto set = monitor.set_mic_enabled(true);
  EXPECT_TRUE(set.enabled);
  EXPECT_FALSE(set.supported);
  EXPECT_TRUE(monitor.mic_status().enabled);
  EXPECT_EQ(monitor.mic_probe_boundary(), kDefaultMicProbeBoundaryMs);
}

TEST(FakeInputSampler, ReadingGrowsWithItsClockHoldsAndLosesItsSource) {
  ManualClock clock{time::from_epoch_ms(kStartMs)};
  platform::FakeInputSampler fake(clock);
  // The arguments are idle time, hold and availability, and the answer is the instant of the last
  // input. A second later the reading is 300 + 1000 = 1300, while a held one stays 0.
  EXPECT_EQ(fake.set_input(300, false, true), kStartMs - 300);
  EXPECT_EQ(fake.idle_ms(), platform::IdleReading(300));
  clock.advance(1s);
  EXPECT_EQ(fake.idle_ms(), platform::IdleReading(1300));
  fake.set_input(0, true, true);
  clock.advance(5s);
  EXPECT_EQ(fake.idle_ms(), platform::IdleReading(0));
  fake.set_input(0, false, false);
  EXPECT_FALSE(fake.idle_source());
  ASSERT_FALSE(fake.idle_ms());
  EXPECT_EQ(fake.idle_ms().error().kind, platform::IdleGapKind::SourceGone);
}

}  // namespace
}  // namespace zendaro
