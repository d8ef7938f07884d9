#include "lib/store_init.hpp"

#include <memory>

#include "database/config.hpp"
#include "database/connection.hpp"
#include "database/migration_runner.hpp"
#include "database/recovery.hpp"
#include "database/replaced_root.hpp"
#include "services/active_profile.hpp"
#include "util/log.hpp"

namespace zendaro {

Status open_local_store(db::ProfileStore& store) {
  auto config = db::DatabaseConfig::default_config();
  if (!config) return fail(Error::internal("Failed to get database config: " + config.error().message()));

  // Before the opening: opening an empty file already writes to it, and its snapshot would
  // replace the only good backup.
  if (auto intact = db::refuse_replaced_root(config->db_path); !intact) return intact;

  auto connection = db::DatabaseConnection::open_sqlite(config->db_path);
  if (!connection) return fail(connection.error());

  // The copy is taken before any migration of this run touches the file.
  db::DatabaseConnection::snapshot_database_file(*connection, config->db_path);
  log::info("[DB] Using root database at: {}", config->db_path.string());

  if (auto set = store.set_root(std::make_shared<db::SharedConnection>(std::move(*connection))); !set) return set;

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

}  // namespace zendaro
