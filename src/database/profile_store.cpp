/*
 * Keeps the store's connections, clock VFS, cached identity and deferred backups, with separate
 * mutexes for separate groups of state. Getters copy the value out and release the lock, so a
 * caller's connection handle stays usable after the slot is emptied or swapped. Holding a handle
 * does not lock the connection: lock_connection or answer_on_active does that for the actual work.
 */
#include "database/profile_store.hpp"

#include <string>
#include <utility>

namespace zendaro::db {

namespace {
// Worded differently from kLockFailed, so a failure on the slot can be told from one on a
// connection.
Error active_lock_error(const Error& lock_error) {
  return Error::internal("Failed to lock profile connection: " + lock_error.message());
}
}  // namespace

Result<SharedConnection::Guard> lock_connection(SharedConnection& shared) {
  auto guard = shared.lock();
  if (!guard) return fail(Error::internal(std::string(kLockFailed) + guard.error().message()));
  return guard;
}

Status ProfileStore::use_clock(const Clock& clock) {
  std::lock_guard<std::mutex> guard(root_mutex_);
  if (vfs_) {
    // Clocks are compared by address, so a second object of the same kind counts as another clock.
    if (&vfs_->clock() == &clock) return {};
    return fail(Error::internal(std::string(kAlreadyInitialized)));
  }
  // The handle is stored only on success; after a failed registration vfs_ stays null and a later
  // call can try again.
  auto registered = ClockVfs::register_for(clock);
  if (!registered) return fail(registered.error());
  vfs_ = std::move(*registered);
  return {};
}

ClockVfsHandle ProfileStore::vfs() const {
  std::lock_guard<std::mutex> guard(root_mutex_);
  return vfs_;
}

Status ProfileStore::set_root(ConnectionHandle root) {
  std::lock_guard<std::mutex> guard(root_mutex_);
  if (root_) return fail(Error::internal(std::string(kAlreadyInitialized)));
  root_ = std::move(root);
  return {};
}

Result<ConnectionHandle> ProfileStore::root() const {
  std::lock_guard<std::mutex> guard(root_mutex_);
  if (!root_) return fail(Error::internal(std::string(kRootNotInitialized)));
  return root_;
}

Result<ConnectionHandle> ProfileStore::active() const {
  auto locked = slot_mutex_.lock();
  if (!locked) return fail(active_lock_error(locked.error()));
  if (!active_) return fail(Error::internal(std::string(kActiveNotInitialized)));
  return active_;
}

Status ProfileStore::clear_active() {
  // Declared outside the block so that it is destroyed after the slot lock is released. If it is
  // the last handle, the connection closes there, without holding up callers of active().
  ConnectionHandle dropped;
  {
    auto locked = slot_mutex_.lock();
    if (!locked) return fail(active_lock_error(locked.error()));
    dropped = std::exchange(active_, nullptr);
  }
  return {};
}

Status ProfileStore::publish_active(ConnectionHandle connection) {
  // Outlives the lock as in clear_active, for a handle still in the slot. If the lock fails, the
  // slot keeps its present connection.
  ConnectionHandle dropped;
  {
    auto locked = slot_mutex_.lock();
    if (!locked) return fail(active_lock_error(locked.error()));
    dropped = std::exchange(active_, std::move(connection));
  }
  return {};
}

std::optional<ActiveIdentityRow> ProfileStore::cached_identity() const {
  std::lock_guard<std::mutex> guard(identity_mutex_);
  return identity_;
}

void ProfileStore::cache_identity(ActiveIdentityRow identity) {
  std::lock_guard<std::mutex> guard(identity_mutex_);
  identity_ = std::move(identity);
}

void ProfileStore::clear_identity_cache() {
  std::lock_guard<std::mutex> guard(identity_mutex_);
  identity_.reset();
}

void ProfileStore::defer_backups() {
  std::lock_guard<std::mutex> guard(deferred_mutex_);
  defer_backups_ = true;
}

bool ProfileStore::backups_deferred() const {
  std::lock_guard<std::mutex> guard(deferred_mutex_);
  return defer_backups_;
}

void ProfileStore::add_deferred_backup(std::filesystem::path path, ConnectionHandle connection) {
  std::lock_guard<std::mutex> guard(deferred_mutex_);
  deferred_.push_back({std::move(path), std::move(connection)});
}

std::vector<DeferredBackup> ProfileStore::take_deferred_backups() {
  std::lock_guard<std::mutex> guard(deferred_mutex_);
  // The flag and the list change under one lock; a second call with nothing added in between
  // returns an empty list.
  defer_backups_ = false;
  return std::exchange(deferred_, {});
}

// Each call replaces the path before it; until the first call the path is empty.
void ProfileStore::note_opening(std::filesystem::path path) {
  std::lock_guard<std::mutex> guard(opening_mutex_);
  opening_ = std::move(path);
}

std::filesystem::path ProfileStore::opening_file() const {
  std::lock_guard<std::mutex> guard(opening_mutex_);
  return opening_;
}

}  // namespace zendaro::db
