#include "services/app_quit.hpp"

#include "events/event_bus.hpp"
#include "util/clock.hpp"
#include "util/log.hpp"

namespace zendaro {

AppQuit::AppQuit(EventBus& events, const Clock& clock, MainThreadExecutor& main_thread, ExitLoop exit_loop,
                 std::shared_ptr<std::atomic<bool>> quit_requested)
    : events_(events),
      clock_(clock),
      main_thread_(main_thread),
      exit_loop_(std::move(exit_loop)),
      requested_(std::move(quit_requested)) {}

namespace {
// How often the delay looks at the clock; a clock moved by hand is seen within this.
constexpr std::chrono::milliseconds kPollInterval{5};
}  // namespace

AppQuit::~AppQuit() {
  abandoned_.store(true);
  std::lock_guard lock(thread_mutex_);
  if (delay_thread_.joinable()) delay_thread_.join();
}

void AppQuit::wait_then_exit(std::chrono::steady_clock::time_point deadline, std::function<void()> instead_of_exit) {
  while (clock_.steady_now() < deadline) {
    if (abandoned_.load()) return;
    std::this_thread::sleep_for(kPollInterval);
  }
  main_thread_.post([exit_loop = exit_loop_, instead_of_exit = std::move(instead_of_exit)] {
    if (instead_of_exit) {
      instead_of_exit();
    } else if (exit_loop) {
      exit_loop(kQuitExitStatus);
    }
  });
}

bool AppQuit::request() { return request_then(nullptr); }

bool AppQuit::request_then(std::function<void()> instead_of_exit) {
  if (requested_->exchange(true)) return false;
  events_.emit(std::string(kAppClosingEvent), nullptr);

  std::lock_guard lock(thread_mutex_);
  try {
    // The deadline is taken now, on the clock the rest of the app reads, so a test that moves
    // the clock by 800 ms right after the request sees the exit.
    const auto deadline = clock_.steady_now() + kQuitDelay;
    delay_thread_ = std::thread([this, deadline, then = instead_of_exit] { wait_then_exit(deadline, then); });
  } catch (const std::system_error& e) {
    // Without a thread there is no delay to wait out: end now.
    log::error("[quick-actions] quit delay thread failed to start: {}", e.what());
    main_thread_.post([exit_loop = exit_loop_, instead_of_exit = std::move(instead_of_exit)] {
      if (instead_of_exit) {
        instead_of_exit();
      } else if (exit_loop) {
        exit_loop(kQuitExitStatus);
      }
    });
  }
  return true;
}

}  // namespace zendaro
