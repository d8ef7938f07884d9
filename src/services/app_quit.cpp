#include "services/app_quit.hpp"

#include "lib/app_context.hpp"
#include "util/log.hpp"

namespace zendaro {

AppQuit::AppQuit(AppContext& app, ExitLoop exit_loop) : app_(app), exit_loop_(std::move(exit_loop)) {}

AppQuit::~AppQuit() {
  std::lock_guard lock(thread_mutex_);
  if (delay_thread_.joinable()) delay_thread_.join();
}

bool AppQuit::request() {
  if (requested_.exchange(true)) return false;
  app_.events().emit(std::string(kAppClosingEvent), nullptr);

  std::lock_guard lock(thread_mutex_);
  try {
    delay_thread_ = std::thread([this] {
      app_.clock().sleep_for(kQuitDelay);
      app_.main_thread().post([exit_loop = exit_loop_] {
        if (exit_loop) exit_loop(kQuitExitStatus);
      });
    });
  } catch (const std::system_error& e) {
    // Without a thread there is no delay to wait out: end now.
    log::error("[quick-actions] quit delay thread failed to start: {}", e.what());
    app_.main_thread().post([exit_loop = exit_loop_] {
      if (exit_loop) exit_loop(kQuitExitStatus);
    });
  }
  return true;
}

}  // namespace zendaro
