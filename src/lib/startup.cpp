#include "lib/startup.hpp"

#include <fmt/format.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "commands/register_all.hpp"
#include "lib/app_context.hpp"
#include "lib/bridge.hpp"
#include "lib/main_window.hpp"
#include "lib/oauth_redirects.hpp"
#include "lib/shared_state.hpp"
#include "lib/shell_ops.hpp"
#include "lib/static_config.hpp"
#include "lib/store_init.hpp"
#include "platform/app_lifecycle.hpp"
#include "platform/dialogs.hpp"
#include "platform/global_shortcut.hpp"
#include "platform/oauth_listener.hpp"
#include "platform/single_instance.hpp"
#include "platform/window_manager.hpp"
#include "services/quick_actions.hpp"
#include "util/log.hpp"

namespace zendaro {

namespace {
// Exit status of a fatal start-up error after the store opened.
constexpr int kFatalStatus = 101;

// The store's `.bak` refreshes start when main's page shows its window (its first frame is
// painted), so even a large store's copy never competes with the first paint. A main that stays
// hidden (started to the tray) still gets its copies after the fallback delay.
class DeferredBackupStart {
 public:
  DeferredBackupStart(AppContext& app, std::chrono::milliseconds fallback) : app_(app), fallback_(fallback) {}
  ~DeferredBackupStart() { stop_timer(); }

  // The loop ended: a start that made its windows still refreshes its copies, as the pool
  // drains on the way out.
  void finish() {
    stop_timer();
    if (armed_) start();
  }

  void arm() {
    armed_ = true;
    timer_ = std::jthread([this](std::stop_token stop) {
      std::mutex mutex;
      std::condition_variable_any wake;
      std::unique_lock lock(mutex);
      if (!wake.wait_for(lock, stop, fallback_, [] { return false; }) && !stop.stop_requested()) start();
    });
  }

  void start() {
    if (started_.exchange(true)) return;
    start_deferred_backups(app_.profiles(), app_.pools().blocking);
  }

 private:
  // Joined before the app goes: the timer thread touches its store and pools.
  void stop_timer() {
    if (!timer_.joinable()) return;
    timer_.request_stop();
    timer_.join();
  }

  AppContext& app_;
  std::chrono::milliseconds fallback_;
  bool armed_ = false;
  std::atomic<bool> started_{false};
  std::jthread timer_;
};
}  // namespace

std::string store_failure_text(const Error& error) {
  return fmt::format("Failed to initialize database: {}", error.display());
}

std::string startup_dialog_message(const std::string& store_failure, const std::filesystem::path& store_file) {
  // The backup named is the one beside the file that failed; a failure before any file is
  // known names the profile's.
  const std::string backup = store_file.has_filename() ? store_file.filename().string() + ".bak" : "data.db.bak";
  return fmt::format(
      "Zendaro couldn't open its database and has to close. Your data was not changed.\n\n"
      "Restarting usually fixes this. If it keeps happening, contact support: a backup ({}) sits "
      "next to the database file.\n\n"
      "Details: {}",
      backup, store_failure);
}

int run(StartupHost& host, StartupOptions options) {
  // The single-instance claim comes before the store: a second launch must not open, repair
  // or copy the database files the running copy has open.
  if (host.single_instance().claim() == platform::InstanceRole::Secondary) return 0;

  auto profiles = std::make_shared<db::ProfileStore>();
  Status opened;
  {
    std::thread store([&] {
      opened = options.open_store ? options.open_store() : open_local_store(*profiles, host.clock(), BackupTiming::Deferred);
    });
    host.prepare_display();
    store.join();
  }
  if (!opened) {
    const std::string failure = store_failure_text(opened.error());
    log::error("Failed to initialize application: {}", failure);
    host.dialogs().message(platform::DialogStyle::Error, kStartupDialogTitle,
                           startup_dialog_message(failure, profiles->opening_file()));
    return 1;
  }
  log::info("{}", kStoreReadyLine);

  AppContext app(host.main_thread(), host.clock(), 4, 4, std::move(profiles));
  host.single_instance().on_second_launch([&app] {
    if (auto windows = app.state<platform::WindowManager>()) restore_main_window(*windows);
  });
  host.add_plugins(app);
  if (auto listener = app.state<platform::OAuthListener>()) {
    app.manage(std::make_shared<OAuthRedirects>(std::move(listener), app.events()));
  }
  register_shared_state(app, host.activity_clock());
  // The shortcut port of the plug-ins hears presses from here on: they need the shared state.
  if (auto shortcut = app.state<platform::GlobalShortcut>()) {
    connect_global_shortcut(app.events(), app.clock(), app.state<QuickActionsState>(), *shortcut);
  }

  if (auto registered = register_all_commands(app.registry()); !registered) {
    log::error("Failed to register commands: {}", registered.error().display());
    return kFatalStatus;
  }

  auto config = build_static_config_on_own_thread(host.embedded_files());
  if (!config) {
    log::error("Failed to build the application configuration: {}", config.error().text);
    return config.error().failure == ConfigFailure::BuildFailed ? kFatalStatus : 1;
  }

  DeferredBackupStart backups(app, options.backup_fallback);
  Bridge bridge(app);
  bridge.set_shell_handler([&app, &backups](const std::string& label, const std::string& op,
                                            const nlohmann::json& message, ShellReply reply) {
    run_shell_op(app, label, op, message, reply);
    if (op != "window.show") return;
    const auto target = message.find("label");
    const bool main = target != message.end() && target->is_string() ? *target == kMainWindowLabel
                                                                     : label == kMainWindowLabel;
    if (main) backups.start();
  });
  if (auto built = host.build(app, bridge, *config); !built) {
    log::error("error while building the application: {}", built.error().display());
    return kFatalStatus;
  }
  if (auto windows = app.state<platform::WindowManager>()) {
    // Handles the web side keeps for a window learn here that it is gone.
    windows->on_window_closed([&app](const std::string& label, const std::string&) {
      if (auto redirects = app.state<OAuthRedirects>()) redirects->window_closed(label);
      app.events().emit(kWindowDestroyedEvent, nlohmann::json{{"label", label}});
    });
    windows->on_focus_changed([&app](const std::string& label, bool focused) {
      app.events().emit(kWindowFocusChangedEvent, nlohmann::json{{"focused", focused}}, label);
    });
    // A plain pointer: the window manager holds this listener.
    windows->on_pointer_reach([&app, wm = windows.get()](const std::string& label, bool near,
                                                         std::optional<platform::LogicalPoint> pointer) {
      nlohmann::json payload{{"near", near}, {"pointer", nullptr}};
      if (pointer) {
        const double k = platform::scale_at(*wm, *pointer);
        payload["pointer"] = {{"x", pointer->x * k}, {"y", pointer->y * k}};
      }
      app.events().emit(kWindowPointerReachEvent, payload, label);
    });
  }

  const int status = host.run_loop([&app, &config, &backups] {
    auto fatal = [&app](const std::string& text) {
      log::error("Failed to setup app: {}", text);
      if (auto lifecycle = app.state<platform::AppLifecycle>()) lifecycle->quit(kFatalStatus);
    };
    auto windows = app.state<platform::WindowManager>();
    if (!windows) return fatal("no window manager");
    for (const auto& declared : config->windows) {
      if (auto created = windows->create(declared); !created) return fatal(created.error().display());
    }
    if (auto setup = run_setup_hook(app); !setup) return fatal(setup.error().display());
    backups.arm();
  });
  backups.finish();
  // However the loop ended; after a quit this already happened and changes nothing.
  shut_down_shared_state(app);
  return status;
}

}  // namespace zendaro
