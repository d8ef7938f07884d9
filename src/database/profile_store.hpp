#pragma once

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/active_identity.hpp"
#include "database/backup.hpp"
#include "database/clock_vfs.hpp"
#include "database/shared_connection.hpp"
#include "errors/error.hpp"

namespace zendaro::db {

inline constexpr std::string_view kRootNotInitialized = "Root database not initialized";
inline constexpr std::string_view kAlreadyInitialized = "Database already initialized";
inline constexpr std::string_view kActiveNotInitialized = "Active profile database not initialized";
inline constexpr std::string_view kLockFailed = "Failed to lock database connection: ";

// Holds a connection for one piece of work; a failed lock is an Internal error led by kLockFailed.
Result<SharedConnection::Guard> lock_connection(SharedConnection& shared);

// The local store as the app holds it: the root database's connection (set once by the
// start-up), the active profile's connection (swapped by a profile reopen) and the active
// identity read from the root (cached until an identity change clears it). The app context owns
// one; tests make their own.
//
// Lock order: the reopen lock, then the slot, the root or the identity lock, never two of the
// last three together (each getter copies out under its own lock and lets go).
class ProfileStore {
 public:
  ProfileStore() = default;
  ProfileStore(const ProfileStore&) = delete;
  ProfileStore& operator=(const ProfileStore&) = delete;

  // The clock SQLite's "now" reads on every connection the store opens, so the triggers stamp by
  // the same clock as the commands. Registers the store's clock VFS (failing with SQLite's text);
  // a later call with the same clock keeps it, another clock fails with kAlreadyInitialized.
  Status use_clock(const Clock& clock);
  // The VFS to open the store's files on; null until use_clock (the default VFS).
  ClockVfsHandle vfs() const;

  // Once-settable: a second call fails with kAlreadyInitialized and keeps the first.
  Status set_root(ConnectionHandle root);
  // The root connection once set; the caller locks it for its whole work.
  Result<ConnectionHandle> root() const;

  // The active profile's connection; a command locks it for its whole body.
  Result<ConnectionHandle> active() const;
  // Runs work with the active profile's connection locked for the whole call, or answers as a
  // command does: the store's display text while no profile is open, the lock's own message when
  // the lock cannot be taken. work answers std::expected<T, std::string>.
  template <class F>
  auto answer_on_active(F&& work) const -> decltype(work(std::declval<SqliteConnection&>())) {
    auto shared = active();
    if (!shared) return std::unexpected(shared.error().display());
    auto guard = (*shared)->lock();
    if (!guard) return std::unexpected(guard.error().message());
    return work(**guard);
  }
  // For the profile reopen: emptied first, filled once the new file is ready. The old connection
  // closes outside the slot lock, when its last holder lets go.
  Status clear_active();
  Status publish_active(ConnectionHandle connection);

  std::optional<ActiveIdentityRow> cached_identity() const;
  void cache_identity(ActiveIdentityRow identity);
  void clear_identity_cache();

  // The start-up's `.bak` refreshes wait for the main window: while deferral is on, an opening
  // with no migration pending leaves its file here instead of copying it (one with a pending
  // migration still copies first). Taking the list turns deferral off for later openings.
  void defer_backups();
  bool backups_deferred() const;
  void add_deferred_backup(std::filesystem::path path, ConnectionHandle connection);
  std::vector<DeferredBackup> take_deferred_backups();

  // The store file an opening last worked on: a start-up that fails names that file's backup.
  void note_opening(std::filesystem::path path);
  std::filesystem::path opening_file() const;

  // Serialises whole reopens: without it a reopen that read an identity before a link could
  // publish its connection after the link's own reopen, leaving the stale owner's file active.
  std::mutex& reopen_mutex() { return reopen_mutex_; }

 private:
  mutable std::mutex root_mutex_;
  ClockVfsHandle vfs_;
  ConnectionHandle root_;
  mutable PoisonableMutex slot_mutex_;
  ConnectionHandle active_;
  mutable std::mutex identity_mutex_;
  std::optional<ActiveIdentityRow> identity_;
  std::mutex reopen_mutex_;
  mutable std::mutex deferred_mutex_;
  bool defer_backups_ = false;
  std::vector<DeferredBackup> deferred_;
  mutable std::mutex opening_mutex_;
  std::filesystem::path opening_;
};

}  // namespace zendaro::db
