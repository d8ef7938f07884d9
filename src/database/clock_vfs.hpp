#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

#include "errors/error.hpp"
#include "util/clock.hpp"

namespace zendaro::db {

namespace detail {
// Standard layout with the VFS first, so SQLite's pointer to it leads back to the clock.
struct ClockVfsShim {
  sqlite3_vfs vfs;
  const Clock* clock;
};
}  // namespace detail

// A SQLite VFS that is the default one in every respect but the time: SQLite's "now" (the
// change-capture triggers' stamps, datetime('now') in migrations) reads the given Clock, so a
// store keeps one notion of now with the commands that stamp rows by that clock.
//
// Each registration has a name of its own in the process. Every connection opened on it holds
// a handle, so the VFS stays registered until the last of them is closed; the last handle to go
// unregisters it. The clock must outlive every handle.
class ClockVfs {
 public:
  // Fails with SQLite's text when the default VFS is missing or the registration is refused.
  static Result<std::shared_ptr<const ClockVfs>> register_for(const Clock& clock);

  ClockVfs(const ClockVfs&) = delete;
  ClockVfs& operator=(const ClockVfs&) = delete;
  ~ClockVfs();

  // The name to open a connection with (sqlite3_open_v2's last argument).
  const char* name() const { return name_.c_str(); }
  const Clock& clock() const { return *shim_.clock; }

 private:
  ClockVfs(const Clock& clock, sqlite3_vfs* base, std::string name);

  std::string name_;
  detail::ClockVfsShim shim_;
};

using ClockVfsHandle = std::shared_ptr<const ClockVfs>;

}  // namespace zendaro::db
