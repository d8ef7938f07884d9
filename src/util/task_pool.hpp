#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <expected>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

namespace zendaro {

// "{label} task failed: {what}": the answer of a command whose background job died.
std::string task_failed_text(std::string_view label, std::string_view what);

// A fixed set of worker threads over one first-in, first-out queue.
class TaskPool {
 public:
  TaskPool(std::string name, size_t threads);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Queued tasks still run after shutdown starts; posts after it are dropped, which breaks
  // the promise of a submitted task so its waiter sees a failure instead of hanging.
  // Returns false when the pool no longer accepts work.
  bool post(std::function<void()> task);
  void shutdown();
  const std::string& name() const { return name_; }

  template <class F>
  auto submit(F&& fn) -> std::future<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(fn));
    auto future = task->get_future();
    post([task] { (*task)(); });
    return future;
  }

 private:
  void work();

  std::string name_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Runs fn on the pool and waits. A thrown exception or a dropped task becomes the
// "{label} task failed: {}" text instead of escaping into the caller.
template <class F>
auto run_blocking(TaskPool& pool, std::string_view label, F&& fn)
    -> std::expected<std::invoke_result_t<F>, std::string> {
  using R = std::invoke_result_t<F>;
  auto future = pool.submit(std::forward<F>(fn));
  try {
    if constexpr (std::is_void_v<R>) {
      future.get();
      return {};
    } else {
      return future.get();
    }
  } catch (const std::exception& e) {
    return std::unexpected(task_failed_text(label, e.what()));
  } catch (...) {
    return std::unexpected(task_failed_text(label, "unknown failure"));
  }
}

// The async pool runs asynchronous commands; their database and keychain work goes to the
// blocking pool so a slow disk never starves the command workers.
struct TaskPools {
  TaskPools(size_t async_threads, size_t blocking_threads)
      : async("async", async_threads), blocking("blocking", blocking_threads) {}
  TaskPool async;
  TaskPool blocking;
};

}  // namespace zendaro
