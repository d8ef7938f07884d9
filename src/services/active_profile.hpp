#pragma once

#include <mutex>

#include "database/profile_store.hpp"
#include "errors/error.hpp"

namespace zendaro {

// Makes the active local profile's database the store's active connection: reads the root's
// active identity, opens (or first copies) its file, migrates, seeds and validates it, prunes
// its rows from the root, then publishes it.
Status reopen_active_profile(db::ProfileStore& store);

// One change of the active identity (link, unlink) from before its root commit to the end of
// its reopen. A command resolves its owner and takes the profile connection in two calls; with
// the slot emptied before the identity changes, no command can pair the new owner with the old
// file: it either fails with "Active profile database not initialized" or runs on the final
// identity. Holding the reopen lock throughout keeps another reopen from publishing in between.
class ActiveProfileSwitch {
 public:
  // Takes the reopen lock, then empties the active slot, keeping its connection aside.
  static Result<ActiveProfileSwitch> begin(db::ProfileStore& store);

  ActiveProfileSwitch(ActiveProfileSwitch&&) noexcept = default;
  ActiveProfileSwitch& operator=(ActiveProfileSwitch&&) = delete;
  ActiveProfileSwitch(const ActiveProfileSwitch&) = delete;
  ActiveProfileSwitch& operator=(const ActiveProfileSwitch&) = delete;
  // Without a reopen the identity did not change: the kept connection goes back to the slot.
  ~ActiveProfileSwitch();

  // The identity change is committed: opens the now active identity's database.
  Status reopen();

 private:
  ActiveProfileSwitch(db::ProfileStore& store, std::unique_lock<std::mutex> serial, db::ConnectionHandle previous)
      : store_(&store), serial_(std::move(serial)), previous_(std::move(previous)) {}

  db::ProfileStore* store_;
  std::unique_lock<std::mutex> serial_;
  db::ConnectionHandle previous_;
  bool reopened_ = false;
};

}  // namespace zendaro
