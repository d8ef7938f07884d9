/*
 * Checks what happens to a hidden main window when the dock icon is clicked, given that a press on
 * the widget may have caused the same activation. The pure decision functions and their log lines
 * are tested with plain values first. One test then runs the whole path: a first look that decides
 * to wait, a sleep on a manual clock, and a second look on the main executor that restores the
 * window. The last test covers the pointer state from which both looks take the age of the press.
 */
#include <gtest/gtest.h>

#include "lib/app_context.hpp"
#include "lib/dock_reopen.hpp"
#include "lib/static_config.hpp"
#include "platform/fake/window_manager.hpp"
#include "services/widget_pointer.hpp"
#include "util/log.hpp"

using namespace zendaro;
using namespace std::chrono_literals;

// The rows fix an order of checks. A window that is visible and not minimized is left alone;
// otherwise a press up to 700 ms old also leaves it alone. With an older press or none, a pointer
// on the widget means waiting, and no pointer means restoring. So 700 gives LeaveAlone, while 701
// gives Restore or WaitForWidgetPress depending on the pointer.
TEST(DockReopenTest, DecisionTable) {
  using A = DockReopenAction;
  struct Case {
    bool visible, minimized, pointer;
    std::optional<std::uint64_t> press;
    A expected;
  };
  const Case cases[] = {
      {true, false, false, std::nullopt, A::LeaveAlone},
      {true, false, true, 10, A::LeaveAlone},  // visible wins even right after a press
      {false, false, false, 500, A::LeaveAlone},
      {false, false, false, 700, A::LeaveAlone},
      {false, false, false, 701, A::Restore},
      {false, false, true, 701, A::WaitForWidgetPress},
      {false, false, true, std::nullopt, A::WaitForWidgetPress},
      {false, false, false, std::nullopt, A::Restore},
      {true, true, false, std::nullopt, A::Restore},  // minimised counts as hidden
      {true, true, false, 300, A::LeaveAlone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decide_dock_reopen({c.visible, c.minimized, c.pointer, c.press}), c.expected)
        << c.visible << c.minimized << c.pointer << (c.press ? std::to_string(*c.press) : "none");
  }
}

// Here a true first flag leads towards Restore, unlike `visible` in the table above. Either flag
// alone is enough, the 700 ms limit still applies, and with both flags false the window is left
// alone.
TEST(DockReopenTest, SecondLookNeverWaitsAgain) {
  using A = DockReopenAction;
  EXPECT_EQ(decide_dock_reopen_after_wait(true, false, std::nullopt), A::Restore);
  EXPECT_EQ(decide_dock_reopen_after_wait(true, false, 701), A::Restore);
  EXPECT_EQ(decide_dock_reopen_after_wait(true, false, 700), A::LeaveAlone);
  EXPECT_EQ(decide_dock_reopen_after_wait(false, true, 5000), A::Restore);
  EXPECT_EQ(decide_dock_reopen_after_wait(false, false, std::nullopt), A::LeaveAlone);
}

TEST(DockReopenTest, LogLines) {
  // A missing press is written as None and a known one as Some(1200), so the log tells "no press"
  // from "0 ms ago".
  EXPECT_EQ(dock_reopen_log_line({false, true, true, std::nullopt}, DockReopenAction::WaitForWidgetPress),
            "[DOCK_REOPEN] main visible=false minimized=true pointer_on_widget=true ms_since_widget_press=None -> "
            "WaitForWidgetPress");
  EXPECT_EQ(dock_reopen_after_wait_log_line(1200, DockReopenAction::Restore),
            "[DOCK_REOPEN] after the wait: ms_since_widget_press=Some(1200) -> Restore");
}

TEST(DockReopenTest, PointerOnTheWidgetWaitsThenRestores) {
  log::Capture capture;
  ManualExecutor main;
  ManualClock clock;
  AppContext app(main, clock, 1, 1);
  auto windows = std::make_shared<platform::FakeWindowManager>();
  auto pointer = std::make_shared<WidgetPointerState>();
  app.manage<platform::WindowManager>(windows);
  app.manage(pointer);
  ASSERT_TRUE(windows->create(main_window_declaration()));
  ASSERT_TRUE(windows->set_flag("main", platform::WindowFlag::Visible, false));
  // The pointer is on the widget but no press is reported, which is the combination that makes the
  // first look wait.
  widget_pointer_report(*pointer, true, std::nullopt, clock.steady_now());

  handle_dock_reopen(app);
  // The wait runs on another thread. Advancing before it has gone to sleep could leave it waiting
  // for time that nobody adds later.
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  clock.advance(350ms);
  // Once woken, the other thread needs real time to post its work to the main executor. The loop
  // polls for up to 200 × 5 ms, about one second; if nothing arrives, the checks below fail
  // instead of the test hanging.
  for (int i = 0; i < 200 && main.pending() == 0; ++i) std::this_thread::sleep_for(5ms);
  main.drain();

  // The whole output is compared, so an extra, missing or reordered line fails too.
  EXPECT_EQ(capture.out(),
            "[DOCK_REOPEN] main visible=false minimized=false pointer_on_widget=true ms_since_widget_press=None -> "
            "WaitForWidgetPress\n"
            "[DOCK_REOPEN] after the wait: ms_since_widget_press=None -> Restore\n"
            "[WINDOW] the shell restores the hidden main window\n");
  EXPECT_TRUE(windows->state("main")->visible);
}

TEST(WidgetPointerTest, ReportsAndSnapshot) {
  WidgetPointerState state;
  const auto t0 = std::chrono::steady_clock::time_point{} + 10s;
  EXPECT_FALSE(widget_pointer_snapshot(state, t0).pointer_on_widget);
  EXPECT_FALSE(widget_pointer_snapshot(state, t0).ms_since_widget_press);

  // A press while "outside" still counts as the pointer on the widget, and is recorded.
  widget_pointer_report(state, false, true, t0);
  auto snap = widget_pointer_snapshot(state, t0 + 250ms);
  EXPECT_TRUE(snap.pointer_on_widget);
  EXPECT_EQ(snap.ms_since_widget_press, 250u);

  // A report without a press keeps the earlier one, so at t0 + 2 s its age is 2000 ms. Leaving
  // takes effect with a delay: the pointer still counts as on the widget 300 ms after this report
  // and no longer at 301 ms.
  widget_pointer_report(state, false, std::nullopt, t0 + 1s);  // left the widget
  EXPECT_TRUE(widget_pointer_snapshot(state, t0 + 1s + 300ms).pointer_on_widget);
  EXPECT_FALSE(widget_pointer_snapshot(state, t0 + 1s + 301ms).pointer_on_widget);
  EXPECT_EQ(widget_pointer_snapshot(state, t0 + 2s).ms_since_widget_press, 2000u);
}
