#include "lib/main_window.hpp"

#include "lib/app_context.hpp"
#include "lib/shared_state.hpp"
#include "lib/static_config.hpp"
#include "platform/app_lifecycle.hpp"
#include "platform/tray.hpp"
#include "platform/window_manager.hpp"
#include "services/app_quit.hpp"
#include "services/quick_actions.hpp"
#include "util/log.hpp"

namespace zendaro {

namespace {
constexpr platform::Rgba kMainBackground{0x11, 0x0E, 0x0C, 0xFF};
constexpr platform::LogicalSize kMainSize{336, 618};
}  // namespace

void configure_main_window(platform::WindowManager& w) {
  const std::string main = kMainWindowLabel;
  // Errors are dropped one by one: a window that refuses one setting still gets the rest.
  (void)w.set_flag(main, platform::WindowFlag::Decorations, true);
  // Linux keeps the native title bar, so the title stays readable there (task bar, window
  // switcher) instead of being blanked for a title bar the content would draw under.
  (void)w.set_title(main, kProductName);
  (void)w.set_background(main, kMainBackground);
  (void)w.set_webview_background(main, kMainBackground);
  (void)w.set_size(main, kMainSize);
  (void)w.set_min_size(main, kMainSize);
  (void)w.set_max_size(main, kMainSize);
  (void)w.set_flag(main, platform::WindowFlag::Resizable, false);
  (void)w.set_flag(main, platform::WindowFlag::Maximizable, false);
  (void)w.set_flag(main, platform::WindowFlag::Minimizable, true);
  (void)w.set_flag(main, platform::WindowFlag::Closable, true);
  (void)w.set_flag(main, platform::WindowFlag::Shadow, true);
  (void)w.center(main);
}

void install_close_handler(AppContext& app, platform::WindowManager& windows, QuitRequested quit_requested) {
  windows.set_close_handler(kMainWindowLabel, [&app, &windows, quit_requested]() {
    if (quit_requested->load()) return false;
    (void)windows.set_flag(kMainWindowLabel, platform::WindowFlag::Visible, false);
    app.events().emit(kAppHiddenEvent, nullptr);
    return true;
  });
}

void restore_main_window(platform::WindowManager& w) {
  const std::string main = kMainWindowLabel;
  if (!w.exists(main)) return;
  if (auto s = w.state(main); s && !s->visible) log::info("[WINDOW] the shell restores the hidden main window");
  (void)w.set_flag(main, platform::WindowFlag::Visible, true);
  (void)w.set_flag(main, platform::WindowFlag::Minimized, false);
  (void)w.set_flag(main, platform::WindowFlag::Focused, true);
}

Status run_setup_hook(AppContext& app) {
  auto windows = app.state<platform::WindowManager>();
  if (!windows || !windows->exists(kMainWindowLabel)) {
    return fail(Error::internal("the main window does not exist"));
  }
  configure_main_window(*windows);
  auto quit_requested = std::make_shared<std::atomic<bool>>(false);
  install_close_handler(app, *windows, quit_requested);

  auto lifecycle = app.state<platform::AppLifecycle>();
  auto quit = std::make_shared<AppQuit>(
      app.events(), app.clock(), app.main_thread(),
      [&app, lifecycle](int status) {
        // The sampler thread must be gone before the loop ends and the app context with it.
        shut_down_shared_state(app);
        if (lifecycle) lifecycle->quit(status);
      },
      quit_requested);
  app.manage(quit);
  // A host without a tray (some unit tests) still gets the quit path.
  auto tray = app.state<platform::Tray>();
  if (!tray) return {};
  auto built = build_tray(app.events(), app.state<QuickActionsState>(), *tray,
                          TrayShellActions{[windows] { restore_main_window(*windows); }, [quit] { quit->request(); }});
  if (!built) return fail(Error::internal(built.error()));
  return {};
}

}  // namespace zendaro
