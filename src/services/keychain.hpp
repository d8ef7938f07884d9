#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "platform/keychain.hpp"

// The keychain service name is a build setting (the app's reverse-DNS identifier); it need not
// equal the identifier a package is installed under.
#ifndef ZENDARO_KEYCHAIN_SERVICE
#define ZENDARO_KEYCHAIN_SERVICE "app.zendaro.Zendaro"
#endif

namespace zendaro {

inline constexpr std::string_view kKeychainService = ZENDARO_KEYCHAIN_SERVICE;
inline constexpr std::string_view kRefreshTokenAccount = "supabase-refresh-token";
// The longest a caller waits for one keychain step, whatever the keychain does.
inline constexpr std::chrono::milliseconds kKeychainTimeLimit{1500};

inline constexpr std::string_view kKeychainLoadLabel = "keychain load";
inline constexpr std::string_view kKeychainStoreLabel = "keychain store";
inline constexpr std::string_view kKeychainClearLabel = "keychain clear";
inline constexpr std::string_view kFailedToSpawnThread = "failed to spawn thread";

// "{label} timed out"
std::string keychain_timed_out_text(std::string_view label);

// Runs keychain steps one at a time on a single thread, in the order they were handed in, while
// each caller waits at most the time limit. One thread, first in first out, is what keeps a
// store that finishes after its caller gave up from landing after a later clear.
class KeychainWorker {
 public:
  explicit KeychainWorker(std::chrono::milliseconds limit = kKeychainTimeLimit);
  // Steps still queued get one time limit to finish; a step stuck in the keychain after that
  // is left to end by itself rather than holding up the exit.
  ~KeychainWorker();
  KeychainWorker(const KeychainWorker&) = delete;
  KeychainWorker& operator=(const KeychainWorker&) = delete;

  // Whether a step whose caller stopped waiting still has to run.
  enum class Effect { ReadOnly, Writes };

  // The step's answer, or "{label} timed out" when it is not back within the limit or ends
  // without answering. A step that writes still runs, in its turn, after its caller gave up; an
  // abandoned read is dropped. Throws std::runtime_error("failed to spawn thread") when the
  // worker thread cannot be started.
  template <class T>
  std::expected<T, std::string> run_with_timeout(std::string_view label,
                                                 std::function<std::expected<T, std::string>()> step,
                                                 Effect effect);

  std::chrono::milliseconds limit() const { return limit_; }

 private:
  struct Job {
    std::function<void()> run;
    std::shared_ptr<std::atomic<bool>> abandoned;
    Effect effect;
  };
  struct State {
    std::mutex mutex;
    std::condition_variable ready;
    std::condition_variable drained;
    std::deque<Job> queue;
    bool stopping = false;
    bool finished = false;
  };

  void enqueue(Job job);
  static void work(std::shared_ptr<State> state);

  std::chrono::milliseconds limit_;
  std::shared_ptr<State> state_;
  std::thread thread_;
};

template <class T>
std::expected<T, std::string> KeychainWorker::run_with_timeout(
    std::string_view label, std::function<std::expected<T, std::string>()> step, Effect effect) {
  auto promise = std::make_shared<std::promise<std::expected<T, std::string>>>();
  auto answer = promise->get_future();
  auto abandoned = std::make_shared<std::atomic<bool>>(false);
  enqueue(Job{[promise, step = std::move(step)] {
                try {
                  promise->set_value(step());
                } catch (...) {
                  // The caller sees a step that ended without answering.
                }
              },
              abandoned, effect});
  if (answer.wait_for(limit_) != std::future_status::ready) {
    abandoned->store(true);
    return std::unexpected(keychain_timed_out_text(label));
  }
  try {
    return answer.get();
  } catch (...) {
    return std::unexpected(keychain_timed_out_text(label));
  }
}

// The session's refresh token in the system keychain: one item under the app's service name and
// the account "supabase-refresh-token". Errors are the plain answer texts of the session
// commands; none of them, nor any log line, carries the token.
class SessionKeychain {
 public:
  explicit SessionKeychain(std::shared_ptr<platform::Keychain> keychain,
                           std::string service = std::string(kKeychainService),
                           std::chrono::milliseconds limit = kKeychainTimeLimit);

  // The stored token, or none when there is no item.
  std::expected<std::optional<std::string>, std::string> load_refresh_token();
  // Stores the token exactly as given (callers trim it), replacing any stored one.
  std::expected<void, std::string> store_refresh_token(std::string token);
  // Succeeds also when there was no item.
  std::expected<void, std::string> clear_refresh_token();

 private:
  std::shared_ptr<platform::Keychain> keychain_;
  std::string service_;
  KeychainWorker worker_;
};

}  // namespace zendaro
