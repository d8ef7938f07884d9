#pragma once

#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "database/sqlite.hpp"
#include "errors/error.hpp"

namespace zendaro::db {

// The lock error's text when an earlier holder ended abnormally while holding the lock.
inline constexpr std::string_view kPoisonedLock = "poisoned lock: another task failed inside";

// A mutex that remembers when a holder left by an exception (a task that died inside), so
// later holders learn the guarded data may be half-written instead of carrying on silently.
class PoisonableMutex {
 public:
  class Lock {
   public:
    Lock(Lock&& other) noexcept = default;
    Lock& operator=(Lock&&) = delete;
    ~Lock() {
      if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_entry_) *poisoned_ = true;
    }

   private:
    friend class PoisonableMutex;
    Lock(std::unique_lock<std::mutex> lock, bool* poisoned)
        : lock_(std::move(lock)), poisoned_(poisoned), exceptions_at_entry_(std::uncaught_exceptions()) {}
    std::unique_lock<std::mutex> lock_;
    bool* poisoned_;
    int exceptions_at_entry_;
  };

  // Fails with the Internal error kPoisonedLock once a holder has unwound through its lock.
  Result<Lock> lock() {
    std::unique_lock<std::mutex> guard(mutex_);
    if (poisoned_) return fail(Error::internal(std::string(kPoisonedLock)));
    return Lock(std::move(guard), &poisoned_);
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
};

// One SQLite connection behind one mutex: the unit every store user shares by handle.
class SharedConnection {
 public:
  explicit SharedConnection(SqliteConnection connection) : connection_(std::move(connection)) {}

  class Guard {
   public:
    SqliteConnection& operator*() { return *connection_; }
    SqliteConnection* operator->() { return connection_; }

   private:
    friend class SharedConnection;
    Guard(PoisonableMutex::Lock lock, SqliteConnection* connection)
        : lock_(std::move(lock)), connection_(connection) {}
    PoisonableMutex::Lock lock_;
    SqliteConnection* connection_;
  };

  // Holds the connection for the caller's whole database work.
  Result<Guard> lock() {
    auto held = mutex_.lock();
    if (!held) return fail(held.error());
    return Guard(std::move(*held), &connection_);
  }

 private:
  PoisonableMutex mutex_;
  SqliteConnection connection_;
};

using ConnectionHandle = std::shared_ptr<SharedConnection>;

}  // namespace zendaro::db
