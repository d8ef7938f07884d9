#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/keychain.hpp"

namespace zendaro::platform {

// An in-memory keychain for tests and the test host. It can be made to hang, so that callers'
// time limits can be exercised, and to fail at a chosen stage.
class MemoryKeychain final : public Keychain {
 public:
  KeychainResult<std::optional<std::string>> read_password(std::string_view service,
                                                          std::string_view account) override;
  KeychainResult<void> write_password(std::string_view service, std::string_view account,
                                      std::string_view password) override;
  KeychainResult<void> delete_password(std::string_view service, std::string_view account) override;

  // While hung, every call blocks on entry until release() (or set_hung(false)).
  void set_hung(bool hung);
  void release() { set_hung(false); }
  // Every later call fails with this until cleared with std::nullopt.
  void set_failure(std::optional<KeychainFailure> failure);

  // Blocks until `count` calls have entered in total (hung or not), or the timeout passes.
  bool wait_for_calls(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  int calls() const;
  // What a look at the store shows, without going through the hang or failure switches.
  std::optional<std::string> peek(std::string_view service, std::string_view account) const;
  size_t size() const;

 private:
  // Counts the call, waits out a hang, and answers the configured failure if there is one.
  std::optional<KeychainFailure> enter(std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::pair<std::string, std::string>, std::string, std::less<>> items_;
  bool hung_ = false;
  std::optional<KeychainFailure> failure_;
  int calls_ = 0;
};

}  // namespace zendaro::platform
