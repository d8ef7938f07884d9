#pragma once

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/notifier.hpp"

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace zendaro::platform {

// Desktop notifications through libnotify, i.e. the session bus's notification service. libnotify
// is not made for several threads: everything of it runs on one thread of this notifier, posts in
// the order they were asked for, and each caller waits for its own.
class LibnotifyNotifier final : public Notifier {
 public:
  explicit LibnotifyNotifier(std::string app_name = "Zendaro");
  ~LibnotifyNotifier() override;
  LibnotifyNotifier(const LibnotifyNotifier&) = delete;
  LibnotifyNotifier& operator=(const LibnotifyNotifier&) = delete;

  PortStatus post(const std::string& title, const std::string& body) override;
  void shut_down() override;
  bool run_on_post_thread(std::function<void()> task) override;

 private:
  void run();
  // Queues a job behind the earlier ones and wakes the thread; false once shut down.
  bool enqueue(std::function<void()> job);
  void drain();
  PortStatus show(const std::string& title, const std::string& body);
  bool body_is_markup();

  std::string app_name_;
  std::mutex mutex_;
  std::condition_variable started_;
  std::deque<std::function<void()>> jobs_;
  bool running_ = false;
  bool stopped_ = false;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  // Whether the service renders bodies as markup; asked once per service owner.
  std::optional<bool> markup_;
  std::thread thread_;
  std::thread::id thread_id_;
};

}  // namespace zendaro::platform
