#include "services/active_profile.hpp"

#include <sys/stat.h>

#include <string>

#include "database/backup.hpp"
#include "database/config.hpp"
#include "database/connection.hpp"
#include "database/migration_runner.hpp"
#include "database/owner_rekey.hpp"
#include "database/profile_paths.hpp"
#include "database/profile_seed.hpp"
#include "database/replaced_store.hpp"
#include "repositories/identity_repository.hpp"
#include "util/files.hpp"
#include "util/log.hpp"

namespace zendaro {

namespace {

using db::ProfileStore;

bool file_exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

Result<db::ActiveIdentityRow> read_active_row(ProfileStore& store) {
  auto root = store.root();
  if (!root) return fail(root.error());
  auto locked = (*root)->lock();
  if (!locked) return fail(Error::internal("Failed to lock root database connection: " + locked.error().message()));
  return identity_repository::read_active(**locked);
}

// A linked profile's file lives under its account id; the first opening after the link
// starts from the file kept under the profile id. The copy goes through the backup API so a
// file another connection still writes is copied as one consistent snapshot, log included.
Status copy_legacy_profile_file(const std::filesystem::path& legacy, const std::filesystem::path& path) {
  if (auto made = files::make_private_folders(path.parent_path()); !made) return fail(Error::io(made.error().message()));
  auto source = db::DatabaseConnection::open_read_only(legacy);
  if (!source) return fail(Error::io(source.error().message()));
  if (auto copied = db::copy_live_database(*source, path); !copied) return fail(Error::io(copied.error().message()));
  log::info("[DB] Copied legacy profile cache {} -> {} for auth-owned local storage", legacy.string(), path.string());
  return {};
}

Status reopen_locked(ProfileStore& store) {
  auto row = read_active_row(store);
  if (!row) return fail(row.error());

  auto config = db::DatabaseConfig::default_config();
  if (!config) return fail(Error::internal("Failed to get database config: " + config.error().message()));

  if (auto cleared = store.clear_active(); !cleared) return cleared;

  const std::string key(row->product_user_id());
  auto path = db::profile_database_path(config->db_path, key);
  if (!path) return fail(path.error());

  if (key != row->profile_id && !file_exists(*path)) {
    auto legacy = db::profile_database_path(config->db_path, row->profile_id);
    if (!legacy) return fail(legacy.error());
    if (file_exists(*legacy)) {
      if (auto copied = copy_legacy_profile_file(*legacy, *path); !copied) return copied;
    }
  }

  store.note_opening(*path);
  // Before the opening, as for the root: an emptied file would be migrated as new and its
  // snapshot would replace the only good backup.
  if (auto intact = db::refuse_replaced_profile(*path); !intact) return intact;
  auto connection = db::DatabaseConnection::open_sqlite(*path, store.vfs());
  if (!connection) return fail(connection.error());
  const bool copy_now = !store.backups_deferred() || db::migrations_pending(*connection);
  if (copy_now) db::DatabaseConnection::snapshot_database_file(*connection, *path);
  log::info("[DB] Using profile database for {} at: {}", key, path->string());

  // The connection is private to this reopen until it is published, so these steps take no lock.
  if (auto migrated = db::run_migrations_for(*connection, false, false); !migrated)
    return fail(db::step_failed("run active profile migrations", migrated.error()));
  if (auto seeded = db::seed_profile_database(*connection, config->db_path, *row); !seeded)
    return fail(db::step_failed("seed active profile database", seeded.error()));
  if (auto valid = db::validate_profile_database(*connection, key); !valid)
    return fail(db::step_failed("validate active profile database", valid.error()));
  if (auto pruned = db::prune_root_product_data(store, *row); !pruned)
    return fail(db::step_failed("prune root product data", pruned.error()));

  auto shared = std::make_shared<db::SharedConnection>(std::move(*connection));
  if (!copy_now) store.add_deferred_backup(*path, shared);
  return store.publish_active(std::move(shared));
}

}  // namespace

Status reopen_active_profile(ProfileStore& store) {
  std::lock_guard<std::mutex> serial(store.reopen_mutex());
  return reopen_locked(store);
}

Result<ActiveProfileSwitch> ActiveProfileSwitch::begin(ProfileStore& store) {
  std::unique_lock<std::mutex> serial(store.reopen_mutex());
  // An empty slot (before start-up, or after a failed reopen) stays empty if the change fails.
  db::ConnectionHandle previous;
  if (auto current = store.active(); current) {
    previous = std::move(*current);
  } else if (current.error().message() != db::kActiveNotInitialized) {
    return fail(current.error());
  }
  if (auto cleared = store.clear_active(); !cleared) return fail(cleared.error());
  return ActiveProfileSwitch(store, std::move(serial), std::move(previous));
}

ActiveProfileSwitch::~ActiveProfileSwitch() {
  if (!serial_.owns_lock() || reopened_ || !previous_) return;
  (void)store_->publish_active(std::move(previous_));
}

Status ActiveProfileSwitch::reopen() {
  reopened_ = true;
  previous_.reset();
  return reopen_locked(*store_);
}

}  // namespace zendaro
