#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace zendaro {

class Clock;
class EventBus;
class MainThreadExecutor;

inline constexpr std::string_view kAppClosingEvent = "app-closing";
inline constexpr std::chrono::milliseconds kQuitDelay{800};
inline constexpr int kQuitExitStatus = 0;

// The one way the app ends on purpose (the tray's Quit, SIGTERM, SIGINT): every window hears
// "app-closing" so the main window can stop and save a running session, then after the delay
// the event loop is asked to end from its own thread, where GTK and the store are safe to tear
// down.
class AppQuit {
 public:
  // Runs on the main thread with the exit status; it ends the event loop.
  using ExitLoop = std::function<void(int status)>;

  // quit_requested: the flag the main window's close handler reads; shared so both see one.
  // exit_loop is posted to main_thread; the delay is read from clock.
  AppQuit(EventBus& events, const Clock& clock, MainThreadExecutor& main_thread, ExitLoop exit_loop,
          std::shared_ptr<std::atomic<bool>> quit_requested = std::make_shared<std::atomic<bool>>(false));
  ~AppQuit();
  AppQuit(const AppQuit&) = delete;
  AppQuit& operator=(const AppQuit&) = delete;

  // True for the request that started the quit; later requests change nothing.
  bool request();
  // The same "app-closing" and delay, then instead_of_exit runs on the main thread in place of
  // ending the loop (a restart into a new version). False when a quit is already under way.
  bool request_then(std::function<void()> instead_of_exit);
  // Once set it stays set; the main window's close handler lets the window close after it.
  bool requested() const { return requested_->load(); }

 private:
  void wait_then_exit(std::chrono::steady_clock::time_point deadline, std::function<void()> instead_of_exit);

  EventBus& events_;
  const Clock& clock_;
  MainThreadExecutor& main_thread_;
  ExitLoop exit_loop_;
  std::shared_ptr<std::atomic<bool>> requested_;
  // Set when the app goes away before the delay is over, so the wait never outlives it.
  std::atomic<bool> abandoned_{false};
  std::mutex thread_mutex_;
  std::thread delay_thread_;
};

}  // namespace zendaro
