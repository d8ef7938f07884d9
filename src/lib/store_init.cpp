#include "lib/store_init.hpp"

#include <memory>

#include "database/backup.hpp"
#include "database/config.hpp"
#include "database/connection.hpp"
#include "database/migration_runner.hpp"
#include "database/recovery.hpp"
#include "database/replaced_store.hpp"
#include "services/active_profile.hpp"
#include "util/log.hpp"

namespace zendaro {

Status open_local_store(db::ProfileStore& store, const Clock& clock, BackupTiming backups) {
  // First: a store must never run half on one clock and half on another.
  if (auto clocked = store.use_clock(clock); !clocked) return clocked;

  auto config = db::DatabaseConfig::default_config();
  if (!config) return fail(Error::internal("Failed to get database config: " + config.error().message()));

  store.note_opening(config->db_path);
  // Before the opening: opening an empty file already writes to it, and its snapshot would
  // replace the only good backup.
  if (auto intact = db::refuse_replaced_root(config->db_path); !intact) return intact;

  auto connection = db::DatabaseConnection::open_sqlite(config->db_path, store.vfs());
  if (!connection) return fail(connection.error());

  if (backups == BackupTiming::Deferred) store.defer_backups();
  // The copy is taken before any migration of this run touches the file; with none to run it
  // can wait until the window is up.
  const bool copy_now = !store.backups_deferred() || db::migrations_pending(*connection);
  if (copy_now) db::DatabaseConnection::snapshot_database_file(*connection, config->db_path);
  log::info("[DB] Using root database at: {}", config->db_path.string());

  auto shared = std::make_shared<db::SharedConnection>(std::move(*connection));
  if (auto set = store.set_root(shared); !set) return set;
  if (!copy_now) store.add_deferred_backup(config->db_path, shared);

  auto handle = store.root();
  if (!handle) return fail(handle.error());
  {
    auto locked = (*handle)->lock();
    if (!locked) {
      return fail(Error::internal("Failed to lock root database connection: " + locked.error().message()));
    }
    if (auto migrated = db::run_migrations_for(**locked, true, true); !migrated) return migrated;
  }

  if (auto reopened = reopen_active_profile(store); !reopened) return reopened;
  if (auto repaired = db::recover_open_time_entries(store); !repaired) return repaired;
  return {};
}

std::size_t start_deferred_backups(db::ProfileStore& store, TaskPool& pool) {
  auto deferred = store.take_deferred_backups();
  const std::size_t count = deferred.size();
  if (count == 0) return 0;
  pool.post([deferred = std::move(deferred)] {
    for (const auto& file : deferred) db::refresh_deferred_backup(file);
  });
  return count;
}

}  // namespace zendaro
