/*
 * Checks the delayed end of the app: a request announces app-closing, a delay runs on the clock,
 * and the exit callback is then posted to the main loop. Clock and executor are manual, so time
 * passes when a test advances it and main-loop work runs when a test drains it. The delay thread
 * is real, which is why some steps also sleep.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "lib/app_context.hpp"
#include "platform/fake/tray.hpp"
#include "services/app_quit.hpp"
#include "services/quick_actions.hpp"

using namespace zendaro;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

class AppQuitTest : public ::testing::Test {
 protected:
  AppQuitTest() : app(executor, clock, 1, 1), quit(app.events(), app.clock(), app.main_thread(), [this](int status) { exits.push_back(status); }) {
    app.events().attach_window("main", [this](const std::string& e, const json&) { main_events.push_back(e); });
    app.events().listen("main", "app-closing");
  }

  // The delay thread posts the exit to the main loop from its own thread.
  void drain_until_exit() {
    // Gives up after 1000 rounds, so a missing exit fails the caller's check instead of hanging.
    for (int i = 0; i < 1000 && exits.empty(); ++i) {
      executor.drain();
      if (exits.empty()) std::this_thread::sleep_for(2ms);
    }
    // Runs what is still queued, so that a second exit would be counted too.
    executor.drain();
  }

  ManualExecutor executor;
  ManualClock clock;
  AppContext app;
  std::vector<int> exits;
  std::vector<std::string> main_events;
  // Declared last and so destroyed first, while the app, the clock and the vectors its callbacks
  // use still exist.
  AppQuit quit;
};

}  // namespace

TEST_F(AppQuitTest, ClosingIsAnnouncedThenTheLoopEndsAfterTheDelay) {
  EXPECT_FALSE(quit.requested());
  ASSERT_TRUE(quit.request());
  EXPECT_TRUE(quit.requested());
  executor.drain();
  EXPECT_EQ(main_events, (std::vector<std::string>{"app-closing"}));

  clock.advance(799ms);
  // One millisecond short of the delay, the real sleep gives the thread time to post a wrong early
  // exit.
  std::this_thread::sleep_for(50ms);
  executor.drain();
  EXPECT_TRUE(exits.empty()) << "the main window still has time to save";

  clock.advance(1ms);
  drain_until_exit();
  EXPECT_EQ(exits, (std::vector<int>{0}));
}

TEST_F(AppQuitTest, SecondRequestChangesNothing) {
  ASSERT_TRUE(quit.request());
  EXPECT_FALSE(quit.request());
  clock.advance(800ms);
  drain_until_exit();
  // Leaves time for an exit from the refused request to turn up.
  std::this_thread::sleep_for(50ms);
  executor.drain();
  EXPECT_EQ(main_events, (std::vector<std::string>{"app-closing"}));
  EXPECT_EQ(exits, (std::vector<int>{0}));
}

TEST(AppQuitLifetimeTest, AnAppThatGoesAwayDuringTheDelayDoesNotWaitForIt) {
  ManualExecutor executor;
  ManualClock clock;
  AppContext app(executor, clock, 1, 1);
  int exits = 0;
  {
    AppQuit quit(app.events(), app.clock(), app.main_thread(), [&](int) { ++exits; });
    ASSERT_TRUE(quit.request());
  }  // the clock never moved: the destructor must not hang
  // An exit posted before the destructor ran would still be queued and would count here.
  executor.drain();
  EXPECT_EQ(exits, 0);
}

TEST(AppQuitFlagTest, TheCloseHandlersFlagIsTheOneQuitSets) {
  ManualExecutor executor;
  ManualClock clock;
  AppContext app(executor, clock, 1, 1);
  auto flag = std::make_shared<std::atomic<bool>>(false);
  AppQuit quit(app.events(), app.clock(), app.main_thread(), {}, flag);
  ASSERT_TRUE(quit.request());
  EXPECT_TRUE(flag->load());
  clock.advance(800ms);
}

TEST_F(AppQuitTest, TrayQuitTakesTheSamePath) {
  platform::FakeTray tray;
  ASSERT_TRUE(build_tray(app.events(), std::make_shared<QuickActionsState>(clock.steady_now()), tray, TrayShellActions{{}, [this] { quit.request(); }}));
  ASSERT_TRUE(tray.click("tray_quit"));
  // The second click lands during the delay and must add neither an event nor an exit.
  ASSERT_TRUE(tray.click("tray_quit"));
  clock.advance(800ms);
  drain_until_exit();
  EXPECT_EQ(main_events, (std::vector<std::string>{"app-closing"}));
  EXPECT_EQ(exits, (std::vector<int>{0}));
}
