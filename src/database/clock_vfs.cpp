/*
 * Registers a SQLite VFS that hands file, library, randomness, sleep and system-call requests to
 * the default VFS and answers the two time requests from a Clock. register_for builds the object,
 * its constructor fills the method table, and SQLite then calls the shim functions with a pointer
 * to that table, from which the base VFS and the clock are recovered. The table points into the
 * object that holds it, so it has to leave SQLite's list before that object's memory goes.
 */
#include "database/clock_vfs.hpp"

#include <atomic>
#include <chrono>
#include <string>
#include <type_traits>

#include "database/sqlite.hpp"

namespace zendaro::db {

namespace {

// Milliseconds from the Julian epoch to 1970-01-01T00:00:00Z, as SQLite's own unix VFS counts.
constexpr sqlite3_int64 kUnixEpochJulianMs = 24405875LL * 8640000LL;

sqlite3_vfs* base_of(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }
// The cast works because vfs is the first member of a standard-layout struct, so both have the
// same address. The static_assert further down checks the layout but not the order, so vfs must
// stay first.
const Clock& clock_of(sqlite3_vfs* vfs) { return *reinterpret_cast<detail::ClockVfsShim*>(vfs)->clock; }

// Rounds down rather than towards zero, so half a millisecond before 1970 counts as -1, not 0. At
// the Unix epoch itself the result is 24405875 * 8640000 = 210866760000000.
sqlite3_int64 julian_ms(const Clock& clock) {
  const auto ms = std::chrono::floor<std::chrono::milliseconds>(clock.now().time_since_epoch()).count();
  return kUnixEpochJulianMs + ms;
}

// The base receives its own pointer, not the shim's, because it may read its own fields through
// it. It also installs its own I/O methods in `file`, so later reads, writes and locks bypass this
// shim.
int shim_open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  sqlite3_vfs* base = base_of(vfs);
  return base->xOpen(base, name, file, flags, out_flags);
}
int shim_delete(sqlite3_vfs* vfs, const char* name, int sync_dir) {
  sqlite3_vfs* base = base_of(vfs);
  return base->xDelete(base, name, sync_dir);
}
int shim_access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  sqlite3_vfs* base = base_of(vfs);
  return base->xAccess(base, name, flags, out);
}
int shim_full_pathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  sqlite3_vfs* base = base_of(vfs);
  return base->xFullPathname(base, name, size, out);
}
void* shim_dl_open(sqlite3_vfs* vfs, const char* name) {
  sqlite3_vfs* base = base_of(vfs);
  return base->xDlOpen(base, name);
}
void shim_dl_error(sqlite3_vfs* vfs, int size, char* out) {
  sqlite3_vfs* base = base_of(vfs);
  base->xDlError(base, size, out);
}
void (*shim_dl_sym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
  sqlite3_vfs* base = base_of(vfs);
  return base->xDlSym(base, handle, symbol);
}
void shim_dl_close(sqlite3_vfs* vfs, void* handle) {
  sqlite3_vfs* base = base_of(vfs);
  base->xDlClose(base, handle);
}
int shim_randomness(sqlite3_vfs* vfs, int size, char* out) {
  sqlite3_vfs* base = base_of(vfs);
  return base->xRandomness(base, size, out);
}
int shim_sleep(sqlite3_vfs* vfs, int microseconds) {
  // The busy wait stays on real time: a held test clock must not make a lock wait forever.
  sqlite3_vfs* base = base_of(vfs);
  return base->xSleep(base, microseconds);
}
// The same instant as a fractional day count: 210866760000000 / 86400000 = 2440587.5 at the Unix
// epoch.
int shim_current_time(sqlite3_vfs* vfs, double* out) {
  *out = static_cast<double>(julian_ms(clock_of(vfs))) / 86400000.0;
  return SQLITE_OK;
}
int shim_get_last_error(sqlite3_vfs* vfs, int size, char* out) {
  sqlite3_vfs* base = base_of(vfs);
  // The constructor installs this shim even when the base lacks the method, so the null test
  // happens here, and 0 means no error code to report.
  return base->xGetLastError != nullptr ? base->xGetLastError(base, size, out) : 0;
}
int shim_current_time_int64(sqlite3_vfs* vfs, sqlite3_int64* out) {
  *out = julian_ms(clock_of(vfs));
  return SQLITE_OK;
}
int shim_set_system_call(sqlite3_vfs* vfs, const char* name, sqlite3_syscall_ptr call) {
  sqlite3_vfs* base = base_of(vfs);
  return base->xSetSystemCall(base, name, call);
}
sqlite3_syscall_ptr shim_get_system_call(sqlite3_vfs* vfs, const char* name) {
  sqlite3_vfs* base = base_of(vfs);
  return base->xGetSystemCall(base, name);
}
const char* shim_next_system_call(sqlite3_vfs* vfs, const char* name) {
  sqlite3_vfs* base = base_of(vfs);
  return base->xNextSystemCall(base, name);
}

}  // namespace

static_assert(std::is_standard_layout_v<detail::ClockVfsShim>);

ClockVfs::ClockVfs(const Clock& clock, sqlite3_vfs* base, std::string name)
    : name_(std::move(name)), shim_{} {
  sqlite3_vfs& vfs = shim_.vfs;
  // Version 3 at most: the methods past it are unknown to this shim and must not be copied.
  vfs.iVersion = base->iVersion >= 3 ? 3 : 2;
  // SQLite allocates this many bytes for each file before xOpen, and the base builds its own file
  // object there, so the size must be the base's.
  vfs.szOsFile = base->szOsFile;
  vfs.mxPathname = base->mxPathname;
  vfs.zName = name_.c_str();
  vfs.pAppData = base;
  vfs.xOpen = shim_open;
  vfs.xDelete = shim_delete;
  vfs.xAccess = shim_access;
  vfs.xFullPathname = shim_full_pathname;
  // A method the base lacks stays null here too, so none of these shims can call through a null
  // pointer.
  vfs.xDlOpen = base->xDlOpen != nullptr ? shim_dl_open : nullptr;
  vfs.xDlError = base->xDlError != nullptr ? shim_dl_error : nullptr;
  vfs.xDlSym = base->xDlSym != nullptr ? shim_dl_sym : nullptr;
  vfs.xDlClose = base->xDlClose != nullptr ? shim_dl_close : nullptr;
  vfs.xRandomness = shim_randomness;
  vfs.xSleep = shim_sleep;
  vfs.xCurrentTime = shim_current_time;
  vfs.xGetLastError = shim_get_last_error;
  // This field exists from version 2 on, which is why a version 1 base still gives a version 2
  // shim.
  vfs.xCurrentTimeInt64 = shim_current_time_int64;
  // An older base struct may end before these fields, so they are read only after the version
  // test; otherwise they keep the null from shim_{}.
  if (vfs.iVersion >= 3) {
    vfs.xSetSystemCall = base->xSetSystemCall != nullptr ? shim_set_system_call : nullptr;
    vfs.xGetSystemCall = base->xGetSystemCall != nullptr ? shim_get_system_call : nullptr;
    vfs.xNextSystemCall = base->xNextSystemCall != nullptr ? shim_next_system_call : nullptr;
  }
  shim_.clock = &clock;
}

// The body runs before the members are destroyed, so SQLite drops the table while its zName still
// points at a live name_.
ClockVfs::~ClockVfs() { sqlite3_vfs_unregister(&shim_.vfs); }

Result<ClockVfsHandle> ClockVfs::register_for(const Clock& clock) {
  // sqlite3_vfs_find initialises SQLite, so the process-wide settings go first.
  configure_sqlite();
  sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
  if (base == nullptr) return fail(Error::from_sqlite(SQLITE_ERROR, "no default VFS"));

  static std::atomic<unsigned long long> next{0};
  std::string name = "zendaro-clock-" + std::to_string(++next);
  // SQLite leaves two different VFSes under one name undefined, so a clash is refused before
  // registering.
  if (sqlite3_vfs_find(name.c_str()) != nullptr) {
    return fail(Error::from_sqlite(SQLITE_ERROR, "VFS name already registered: " + name));
  }
  auto made = std::shared_ptr<ClockVfs>(new ClockVfs(clock, base, std::move(name)));
  // The 0 keeps the default VFS as it is: only connections that ask for this name get the clock.
  if (const int rc = sqlite3_vfs_register(&made->shim_.vfs, 0); rc != SQLITE_OK) {
    // Nothing was registered: the destructor's unregister of an unknown VFS is a no-op.
    return fail(Error::from_sqlite(rc, sqlite3_errstr(rc)));
  }
  return ClockVfsHandle(std::move(made));
}

}  // namespace zendaro::db
