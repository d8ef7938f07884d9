#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "errors/error.hpp"

namespace zendaro {

class AppContext;
class Bridge;
class Clock;
class MainThreadExecutor;
struct StaticConfig;

namespace platform {
class Dialogs;
class EmbeddedFiles;
class SingleInstance;
}  // namespace platform

inline constexpr const char* kStoreReadyLine = "✓ Database initialized successfully";
inline constexpr const char* kStartupDialogTitle = "Zendaro couldn't start";
inline constexpr const char* kWindowDestroyedEvent = "window:destroyed";
// Sent to the window itself when it gains or loses the keyboard focus: {focused}.
inline constexpr const char* kWindowFocusChangedEvent = "window:focus-changed";
// To a window watched with window.watchPointerReach: {near}, each time the pointer comes within
// reach of it or leaves.
inline constexpr const char* kWindowPointerReachEvent = "window:pointer-reach";

// "Failed to initialize database: {}" around the store error's display text.
std::string store_failure_text(const Error& error);
// The three paragraphs of the start-up error dialog for the text above, naming the backup of
// the store file that failed (none known: the profile's "data.db.bak").
std::string startup_dialog_message(const std::string& store_failure, const std::filesystem::path& store_file = {});

// What differs between the desktop program and the test host: the platform ports, the loop
// and the transport. Both run the same sequence in run().
class StartupHost {
 public:
  virtual ~StartupHost() = default;
  virtual MainThreadExecutor& main_thread() = 0;
  virtual Clock& clock() = 0;
  // What the activity monitor reads: instants it emits must agree with the pages' clocks.
  virtual Clock& activity_clock() { return clock(); }
  virtual platform::SingleInstance& single_instance() = 0;
  virtual platform::Dialogs& dialogs() = 0;
  virtual const platform::EmbeddedFiles& embedded_files() = 0;
  // The plug-ins after the single instance, in order (URL opener, dialogs, notifications,
  // updater, launch at login, OAuth listener, global shortcut), each registered on app by
  // its port type together with the window manager and the other ports.
  virtual void add_plugins(AppContext& app) = 0;
  // Connects to the display on the main thread while the store opens on another, since neither
  // waits for the other. Shows nothing; a failure is reported by build().
  virtual void prepare_display() {}
  // The application from the configuration: windows' web context, the embedded files'
  // protocol and the bridge's transport.
  virtual Status build(AppContext& app, Bridge& bridge, const StaticConfig& config) = 0;
  // Runs the event loop on this thread. ready runs once the loop runs; the loop ends through
  // the AppLifecycle port, and its status is answered.
  virtual int run_loop(const std::function<void()>& ready) = 0;
};

struct StartupOptions {
  // Stands in for opening the store into the app's ProfileStore; tests put a failing one there.
  std::function<Status()> open_store;
  // How long the store's `.bak` refreshes wait for main's page to show its window.
  std::chrono::milliseconds backup_fallback{10'000};
};

// The whole life of the process: single instance, store, plug-ins, shared state, commands,
// configuration, application, loop. Answers the process exit status.
int run(StartupHost& host, StartupOptions options = {});

}  // namespace zendaro
