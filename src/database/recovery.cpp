#include "database/recovery.hpp"

#include "database/connection.hpp"
#include "database/open_entry_repair.hpp"

namespace zendaro::db {

Status recover_open_time_entries() {
  auto handle = DatabaseConnection::get();
  if (!handle) return fail(handle.error());
  auto locked = (*handle)->lock();
  if (!locked) return fail(Error::internal("Failed to lock database connection: " + locked.error().message()));
  return recover_open_time_entries_in(**locked);
}

}  // namespace zendaro::db
