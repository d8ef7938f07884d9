/*
 * Records posts, after running an optional hook and using up a planned failure if there is one.
 */
#include "platform/fake/notifier.hpp"

namespace zendaro::platform {

PortStatus FakeNotifier::post(const std::string& title, const std::string& body) {
  std::function<void()> hook;
  {
    std::lock_guard lock(mutex_);
    // Copied so that it runs without the mutex: it may block or call posts() and fail_next(), and
    // a failure it queues hits this same post.
    hook = during_post_;
  }
  if (hook) hook();
  std::lock_guard lock(mutex_);
  if (fail_next_) {
    std::string error = std::move(*fail_next_);
    fail_next_.reset();
    return std::unexpected(std::move(error));
  }
  posts_.push_back({title, body});
  return {};
}

std::vector<FakeNotifier::Post> FakeNotifier::posts() const {
  std::lock_guard lock(mutex_);
  return posts_;
}

void FakeNotifier::fail_next(std::string error) {
  std::lock_guard lock(mutex_);
  fail_next_ = std::move(error);
}

void FakeNotifier::set_during_post(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  during_post_ = std::move(hook);
}

}  // namespace zendaro::platform
