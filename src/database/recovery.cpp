/*
 * Holds the active profile's connection locked for the whole repair, and fails if no profile is
 * open.
 */
#include "database/recovery.hpp"

#include "database/open_entry_repair.hpp"

namespace zendaro::db {

Status recover_open_time_entries(ProfileStore& store) {
  auto handle = store.active();
  if (!handle) return fail(handle.error());
  auto locked = lock_connection(**handle);
  if (!locked) return fail(locked.error());
  return recover_open_time_entries_in(**locked);
}

}  // namespace zendaro::db
