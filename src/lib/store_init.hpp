#pragma once

#include "database/profile_store.hpp"
#include "errors/error.hpp"
#include "util/clock.hpp"
#include "util/task_pool.hpp"

namespace zendaro {

// Opens the local store into the app's ProfileStore: the root database, its migrations, the
// active profile's database and the repair of entries left open. The start-up calls nothing
// else of the store. A store whose root is already set refuses ("Database already initialized").
// The store's connections read SQLite's "now" from `clock`, the app's clock, which must outlive
// the store.
// With deferred backups, a file with no migration pending leaves its `.bak` refresh to
// start_deferred_backups (after the main window is shown); a pending migration still copies
// the file before it runs.
enum class BackupTiming { AtOpen, Deferred };
Status open_local_store(db::ProfileStore& store, const Clock& clock, BackupTiming backups = BackupTiming::AtOpen);

// Hands the refreshes left by a deferred opening to the pool, as one task so two large copies
// never compete for the disk; later openings copy at once again. Answers how many it queued.
std::size_t start_deferred_backups(db::ProfileStore& store, TaskPool& pool);

}  // namespace zendaro
