/*
 * Runs keychain loads, stores and clears on one background thread, with a time limit for the
 * caller. SessionKeychain wraps each operation in a job holding its own copies of what it needs;
 * KeychainWorker queues the jobs and its thread, started with the first one, takes them in order.
 * One mutex guards the queue and the stop flags, with one condition to wake the thread and another
 * to report that it has finished. Keychain failures come back as text.
 */
#include "services/keychain.hpp"

#include <fmt/format.h>

#include <system_error>

namespace zendaro {

namespace {

// An entry failure reads the same for every operation; other failures carry the prefix of the
// operation that met them.
std::string failure_text(const platform::KeychainFailure& failure, std::string_view operation_prefix) {
  if (failure.stage == platform::KeychainStage::Entry)
    return fmt::format("keychain entry failed: {}", failure.message);
  return fmt::format("{}{}", operation_prefix, failure.message);
}

}  // namespace

std::string keychain_timed_out_text(std::string_view label) { return fmt::format("{} timed out", label); }

KeychainWorker::KeychainWorker(std::chrono::milliseconds limit)
    : limit_(limit), state_(std::make_shared<State>()) {}

// Jobs already queued still get their turn, because the thread leaves its loop only when the queue
// is empty. The wait for that is bounded by limit_, after which the thread is left to finish
// alone.
KeychainWorker::~KeychainWorker() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->ready.notify_all();
  // Without a thread nobody would ever set finished, and the wait below would last the whole
  // limit.
  if (!thread_.joinable()) return;
  std::unique_lock lock(state_->mutex);
  const bool done = state_->drained.wait_for(lock, limit_, [this] { return state_->finished; });
  lock.unlock();
  // The thread owns its share of the state and of the keychain, so leaving it is safe.
  if (done) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

void KeychainWorker::enqueue(Job job) {
  {
    std::lock_guard lock(state_->mutex);
    // Checked under the lock so that two callers cannot both start a thread. Starting it before
    // the push means a failed start leaves no job behind.
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread(&KeychainWorker::work, state_);
      } catch (const std::system_error&) {
        throw std::runtime_error(std::string(kFailedToSpawnThread));
      }
    }
    state_->queue.push_back(std::move(job));
  }
  state_->ready.notify_one();
}

// Takes the shared pointer by value, which keeps the state alive for a detached thread after the
// worker object is gone.
void KeychainWorker::work(std::shared_ptr<State> state) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(state->mutex);
      state->ready.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
      // The wait ends on a stop or a job, so an empty queue here means a stop with nothing left to
      // do.
      if (state->queue.empty()) {
        state->finished = true;
        state->drained.notify_all();
        return;
      }
      job = std::move(state->queue.front());
      state->queue.pop_front();
    }
    // An abandoned read changes nothing and can be dropped. Writes run even when their caller has
    // given up. Either way the lock is already released, so a slow job does not block enqueue.
    if (job.effect == Effect::ReadOnly && job.abandoned->load()) continue;
    job.run();
  }
}

SessionKeychain::SessionKeychain(std::shared_ptr<platform::Keychain> keychain, std::string service,
                                 std::chrono::milliseconds limit)
    : keychain_(std::move(keychain)), service_(std::move(service)), worker_(limit) {}

std::expected<std::optional<std::string>, std::string> SessionKeychain::load_refresh_token() {
  using Answer = std::expected<std::optional<std::string>, std::string>;
  // The job captures copies and not this, because it may still run on a detached thread after this
  // object is destroyed.
  return worker_.run_with_timeout<std::optional<std::string>>(
      kKeychainLoadLabel,
      [keychain = keychain_, service = service_]() -> Answer {
        auto read = keychain->read_password(service, kRefreshTokenAccount);
        if (!read) return std::unexpected(failure_text(read.error(), "keychain load failed: "));
        return *read;
      },
      KeychainWorker::Effect::ReadOnly);
}

std::expected<void, std::string> SessionKeychain::store_refresh_token(std::string token) {
  using Answer = std::expected<void, std::string>;
  return worker_.run_with_timeout<void>(
      kKeychainStoreLabel,
      [keychain = keychain_, service = service_, token = std::move(token)]() -> Answer {
        auto written = keychain->write_password(service, kRefreshTokenAccount, token);
        if (!written) return std::unexpected(failure_text(written.error(), "keychain store failed: "));
        return {};
      },
      KeychainWorker::Effect::Writes);
}

// Jobs keep their order, so a clear requested after a store that timed out still runs after that
// store.
std::expected<void, std::string> SessionKeychain::clear_refresh_token() {
  using Answer = std::expected<void, std::string>;
  return worker_.run_with_timeout<void>(
      kKeychainClearLabel,
      [keychain = keychain_, service = service_]() -> Answer {
        auto deleted = keychain->delete_password(service, kRefreshTokenAccount);
        if (!deleted) return std::unexpected(failure_text(deleted.error(), "keychain clear failed: "));
        return {};
      },
      KeychainWorker::Effect::Writes);
}

}  // namespace zendaro
