#pragma once

#include <mutex>

#include "database/shared_connection.hpp"
#include "errors/error.hpp"

namespace zendaro::db {

// Makes the active local profile's database the shared connection that product commands
// get from DatabaseConnection::get. The last-but-one step of DatabaseConnection::init.
Status reopen_active_profile();

// One change of the active identity (link, unlink) from before its root commit to the end of
// its reopen. A command resolves its owner and takes the profile connection in two calls; with
// the slot emptied before the identity changes, no command can pair the new owner with the old
// file: it either fails with "Active profile database not initialized" or runs on the final
// identity. Holding the reopen lock throughout keeps another reopen from publishing in between.
// Lock order: reopen lock, then the slot or the root lock, never the root and slot together.
class ActiveProfileSwitch {
 public:
  // Takes the reopen lock, then empties the active slot, keeping its connection aside.
  static Result<ActiveProfileSwitch> begin();

  ActiveProfileSwitch(ActiveProfileSwitch&&) noexcept = default;
  ActiveProfileSwitch& operator=(ActiveProfileSwitch&&) = delete;
  ActiveProfileSwitch(const ActiveProfileSwitch&) = delete;
  ActiveProfileSwitch& operator=(const ActiveProfileSwitch&) = delete;
  // Without a reopen the identity did not change: the kept connection goes back to the slot.
  ~ActiveProfileSwitch();

  // The identity change is committed: opens the now active identity's database.
  Status reopen();

 private:
  ActiveProfileSwitch(std::unique_lock<std::mutex> serial, ConnectionHandle previous)
      : serial_(std::move(serial)), previous_(std::move(previous)) {}

  std::unique_lock<std::mutex> serial_;
  ConnectionHandle previous_;
  bool reopened_ = false;
};

}  // namespace zendaro::db
