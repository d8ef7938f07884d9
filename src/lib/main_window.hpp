#pragma once

#include <atomic>
#include <memory>

#include "errors/error.hpp"

namespace zendaro {

class AppContext;

namespace platform {
class WindowManager;
}  // namespace platform

inline constexpr const char* kAppHiddenEvent = "app:hidden";

// Set once the user chose Quit; from then on closing the main window really closes it.
using QuitRequested = std::shared_ptr<std::atomic<bool>>;

// The native settings of the main window at start, applied in order; a setting the window
// refuses is skipped and the next one still applies.
void configure_main_window(platform::WindowManager& windows);

// Closing the main window hides it and tells every window "app:hidden", unless Quit was chosen.
void install_close_handler(AppContext& app, platform::WindowManager& windows, QuitRequested quit_requested);

// Shows, un-minimises and focuses the main window; each step runs even if one before failed.
void restore_main_window(platform::WindowManager& windows);

// Runs once the event loop is ready: configures "main", installs its close handler and
// hands the other reference of quit_requested to the tray. Fails when "main" is missing.
Status run_setup_hook(AppContext& app);

}  // namespace zendaro
