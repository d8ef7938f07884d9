/*
 * Keeps passwords in a map keyed by service and account. Reads, writes and deletes first pass
 * through enter(), which counts them, holds them while hung and hands back a planned failure
 * before the map is touched. One mutex guards the switches, the count and the map, and one
 * condition variable serves both the held calls and wait_for_calls().
 */
#include "platform/fake/keychain.hpp"

namespace zendaro::platform {

namespace {

std::pair<std::string, std::string> key_of(std::string_view service, std::string_view account) {
  return {std::string(service), std::string(account)};
}

}  // namespace

// The caller must already hold mutex_ through lock. The wait gives it up, so set_hung() and
// set_failure() can run meanwhile, and a failure set during a hang hits the held call because
// failure_ is read last.
std::optional<KeychainFailure> MemoryKeychain::enter(std::unique_lock<std::mutex>& lock) {
  ++calls_;
  // Announced before the wait, so wait_for_calls() can see a call that is still hung.
  changed_.notify_all();
  changed_.wait(lock, [this] { return !hung_; });
  return failure_;
}

KeychainResult<std::optional<std::string>> MemoryKeychain::read_password(std::string_view service,
                                                                        std::string_view account) {
  std::unique_lock lock(mutex_);
  if (auto failure = enter(lock)) return std::unexpected(*failure);
  auto it = items_.find(key_of(service, account));
  // A missing entry is a success with an empty optional, not a failure.
  if (it == items_.end()) return std::optional<std::string>{};
  return std::optional<std::string>{it->second};
}

KeychainResult<void> MemoryKeychain::write_password(std::string_view service, std::string_view account,
                                                    std::string_view password) {
  std::unique_lock lock(mutex_);
  if (auto failure = enter(lock)) return std::unexpected(*failure);
  items_[key_of(service, account)] = std::string(password);
  return {};
}

KeychainResult<void> MemoryKeychain::delete_password(std::string_view service, std::string_view account) {
  std::unique_lock lock(mutex_);
  if (auto failure = enter(lock)) return std::unexpected(*failure);
  // Deleting an absent entry succeeds too.
  items_.erase(key_of(service, account));
  return {};
}

void MemoryKeychain::set_hung(bool hung) {
  {
    std::lock_guard lock(mutex_);
    hung_ = hung;
  }
  changed_.notify_all();
}

void MemoryKeychain::set_failure(std::optional<KeychainFailure> failure) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(failure);
}

bool MemoryKeychain::wait_for_calls(int count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // False on timeout. The count runs from construction, so after 2 calls, waiting for the next one
  // needs 3.
  return changed_.wait_for(lock, timeout, [&] { return calls_ >= count; });
}

int MemoryKeychain::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::optional<std::string> MemoryKeychain::peek(std::string_view service, std::string_view account) const {
  std::lock_guard lock(mutex_);
  auto it = items_.find(key_of(service, account));
  if (it == items_.end()) return std::nullopt;
  return it->second;
}

size_t MemoryKeychain::size() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

}  // namespace zendaro::platform
