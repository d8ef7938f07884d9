/*
 * Decides whether a request to reopen the app from the dock should bring back the main window or
 * was a side effect of using the widget. handle_dock_reopen() reads the window and pointer state,
 * lets a pure decision function choose, logs the choice and acts on it. An unclear case is judged
 * a second time after a short wait, with state read afresh.
 */
#include "lib/dock_reopen.hpp"

#include <fmt/format.h>

#include <chrono>

#include "lib/app_context.hpp"
#include "lib/main_window.hpp"
#include "lib/static_config.hpp"
#include "platform/window_manager.hpp"
#include "services/widget_pointer.hpp"
#include "util/log.hpp"

namespace zendaro {

namespace {
// A press this recent means the user is using the widget, not asking for the main window.
constexpr std::uint64_t kRecentPressMs = 700;
// Shorter than kRecentPressMs, so a press made at any point during the wait still counts as recent
// at the second look: at most about 350 ms old against a limit of 700.
constexpr auto kRecheckDelay = std::chrono::milliseconds(350);

// The limit is inclusive, 700 counts and 701 does not; no recorded press counts as not recent.
bool pressed_recently(std::optional<std::uint64_t> ms) { return ms && *ms <= kRecentPressMs; }

std::string optional_ms(std::optional<std::uint64_t> ms) {
  return ms ? fmt::format("Some({})", *ms) : std::string("None");
}

WidgetPointerSnapshot snapshot(AppContext& app) {
  auto pointer = app.state<WidgetPointerState>();
  // Without managed pointer state the snapshot is a default one, so the decision still has input
  // to work on.
  if (!pointer) return {};
  return widget_pointer_snapshot(*pointer, app.clock().steady_now());
}
}  // namespace

std::string_view dock_reopen_action_name(DockReopenAction action) {
  switch (action) {
    case DockReopenAction::LeaveAlone:
      return "LeaveAlone";
    case DockReopenAction::Restore:
      return "Restore";
    case DockReopenAction::WaitForWidgetPress:
      return "WaitForWidgetPress";
  }
  // Reached only by a value outside the enumerators, which is named as the harmless choice.
  return "LeaveAlone";
}

// The order of the tests matters. For a minimized window, a press 200 ms ago leaves it alone even
// with the pointer on the widget; a press 900 ms ago waits if the pointer is there and restores if
// not.
DockReopenAction decide_dock_reopen(const DockReopenInput& in) {
  if (in.visible && !in.minimized) return DockReopenAction::LeaveAlone;
  if (pressed_recently(in.ms_since_widget_press)) return DockReopenAction::LeaveAlone;
  if (in.pointer_on_widget) return DockReopenAction::WaitForWidgetPress;
  return DockReopenAction::Restore;
}

// The pointer's position no longer counts here: without a recent press, a window still hidden or
// minimized is restored, so the wait happens at most once.
DockReopenAction decide_dock_reopen_after_wait(bool hidden, bool minimized,
                                               std::optional<std::uint64_t> ms_since_widget_press) {
  if ((hidden || minimized) && !pressed_recently(ms_since_widget_press)) return DockReopenAction::Restore;
  return DockReopenAction::LeaveAlone;
}

std::string dock_reopen_log_line(const DockReopenInput& in, DockReopenAction action) {
  return fmt::format("[DOCK_REOPEN] main visible={} minimized={} pointer_on_widget={} ms_since_widget_press={} -> {}",
                     in.visible, in.minimized, in.pointer_on_widget, optional_ms(in.ms_since_widget_press),
                     dock_reopen_action_name(action));
}

std::string dock_reopen_after_wait_log_line(std::optional<std::uint64_t> ms, DockReopenAction action) {
  return fmt::format("[DOCK_REOPEN] after the wait: ms_since_widget_press={} -> {}", optional_ms(ms),
                     dock_reopen_action_name(action));
}

void handle_dock_reopen(AppContext& app) {
  auto windows = app.state<platform::WindowManager>();
  if (!windows) return;
  auto main = windows->state(kMainWindowLabel);
  if (!main) return;
  const auto pointer = snapshot(app);
  DockReopenInput in{main->visible, main->minimized, pointer.pointer_on_widget, pointer.ms_since_widget_press};
  const auto action = decide_dock_reopen(in);
  log::write(log::Stream::Out, dock_reopen_log_line(in, action));
  if (action == DockReopenAction::Restore) {
    restore_main_window(*windows);
  } else if (action == DockReopenAction::WaitForWidgetPress) {
    // The wait runs off the main thread; the second look at the windows runs back on it.
    app.pools().async.post([&app] {
      // Sleeping here occupies an async worker, not the main loop, which has to stay free to
      // receive the awaited press.
      app.clock().sleep_for(kRecheckDelay);
      app.main_thread().post([&app] {
        // Looked up again because the window may have been shown, minimized or closed during the
        // wait.
        auto windows = app.state<platform::WindowManager>();
        if (!windows) return;
        auto main = windows->state(kMainWindowLabel);
        if (!main) return;
        const auto ms = snapshot(app).ms_since_widget_press;
        const auto again = decide_dock_reopen_after_wait(!main->visible, main->minimized, ms);
        log::write(log::Stream::Out, dock_reopen_after_wait_log_line(ms, again));
        if (again == DockReopenAction::Restore) restore_main_window(*windows);
      });
    });
  }
}

}  // namespace zendaro
