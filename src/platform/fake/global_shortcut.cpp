/*
 * Keeps a set of registered accelerators and lets a test press them. One mutex guards the set, the
 * handler and the pending failure, so calls may come from different threads.
 */
#include "platform/fake/global_shortcut.hpp"

#include <fmt/format.h>

namespace zendaro::platform {

void FakeGlobalShortcut::set_handler(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

bool FakeGlobalShortcut::is_registered(std::string_view accelerator) const {
  std::lock_guard lock(mutex_);
  return registered_.contains(accelerator);
}

PortStatus FakeGlobalShortcut::register_shortcut(std::string_view accelerator) {
  std::lock_guard lock(mutex_);
  // The planned failure comes before the duplicate check, is used up by one call and leaves the
  // accelerator unregistered.
  if (next_failure_) {
    auto text = std::move(*next_failure_);
    next_failure_.reset();
    return std::unexpected(std::move(text));
  }
  if (registered_.contains(accelerator)) return std::unexpected(fmt::format("{} is already registered", accelerator));
  registered_.emplace(accelerator);
  return {};
}

PortStatus FakeGlobalShortcut::unregister_shortcut(std::string_view accelerator) {
  std::lock_guard lock(mutex_);
  auto it = registered_.find(accelerator);
  if (it == registered_.end()) return std::unexpected(fmt::format("{} is not registered", accelerator));
  registered_.erase(it);
  return {};
}

// Holds a single text; a second call before a registration replaces the first.
void FakeGlobalShortcut::fail_next_registration(std::string text) {
  std::lock_guard lock(mutex_);
  next_failure_ = std::move(text);
}

// Returns whether the accelerator was registered, even if no handler is set.
bool FakeGlobalShortcut::press(std::string_view accelerator, ShortcutState state) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    if (!registered_.contains(accelerator)) return false;
    // Copied so that it runs after the lock is released; a handler that calls back into this
    // object would otherwise block on the mutex.
    handler = handler_;
  }
  if (handler) handler(std::string(accelerator), state);
  return true;
}

// Returns a copy, which later registrations do not change.
std::set<std::string, std::less<>> FakeGlobalShortcut::registered() const {
  std::lock_guard lock(mutex_);
  return registered_;
}

}  // namespace zendaro::platform
