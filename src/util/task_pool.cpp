/*
 * Runs queued tasks on a fixed set of threads. post() adds a task under the mutex and wakes one
 * worker; shutdown() sets the stop flag, wakes all workers and joins them. A worker leaves only
 * when the queue is empty, so accepted tasks are finished first.
 */
#include "util/task_pool.hpp"

#include <fmt/format.h>

#include "util/log.hpp"

namespace zendaro {

std::string task_failed_text(std::string_view label, std::string_view what) {
  return fmt::format("{} task failed: {}", label, what);
}

TaskPool::TaskPool(std::string name, size_t threads) : name_(std::move(name)) {
  // With no threads, queued tasks would wait forever.
  if (threads == 0) threads = 1;
  threads_.reserve(threads);
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() { shutdown(); }

bool TaskPool::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    queue_.push_back(std::move(task));
  }
  ready_.notify_one();
  return true;
}

void TaskPool::shutdown() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && threads_.empty()) return;
    stopping_ = true;
  }
  ready_.notify_all();
  // Joined without the mutex, which the workers need to drain the queue.
  for (auto& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  threads_.clear();
}

void TaskPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // An exception leaving a thread's function would end the process. Tasks from submit() keep
    // theirs in the future instead.
    try {
      task();
    } catch (const std::exception& e) {
      log::error("[COMMAND] {} {}", name_, task_failed_text("pool", e.what()));
    } catch (...) {
      log::error("[COMMAND] {} {}", name_, task_failed_text("pool", "unknown failure"));
    }
  }
}

}  // namespace zendaro
