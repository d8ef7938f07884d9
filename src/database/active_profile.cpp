#include "database/active_profile.hpp"

#include <sys/stat.h>

#include <mutex>
#include <string>

#include "database/active_identity.hpp"
#include "database/backup.hpp"
#include "database/config.hpp"
#include "database/connection.hpp"
#include "database/migration_runner.hpp"
#include "database/owner_rekey.hpp"
#include "database/profile_paths.hpp"
#include "database/profile_seed.hpp"
#include "util/files.hpp"
#include "util/log.hpp"

namespace zendaro::db {

namespace {

// Serialises whole reopens: without it a reopen that read an identity before a link could
// publish its connection after the link's own reopen, leaving the stale owner's file active.
// It is taken before, and never while holding, the root or slot locks.
std::mutex& reopen_mutex() {
  static std::mutex mutex;
  return mutex;
}

bool file_exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

Result<ActiveIdentityRow> read_active_row() {
  auto root = DatabaseConnection::root();
  if (!root) return fail(root.error());
  auto locked = (*root)->lock();
  if (!locked) return fail(Error::internal("Failed to lock root database connection: " + locked.error().message()));
  return read_active_identity_row(**locked);
}

// A linked profile's file lives under its account id; the first opening after the link
// starts from the file kept under the profile id. The copy goes through the backup API so a
// file another connection still writes is copied as one consistent snapshot, log included.
Status copy_legacy_profile_file(const std::filesystem::path& legacy, const std::filesystem::path& path) {
  if (auto made = files::make_private_folders(path.parent_path()); !made) return fail(Error::io(made.error().message()));
  auto source = SqliteConnection::open(legacy.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  if (!source) return fail(Error::io(source.error().message()));
  sqlite3_busy_timeout(source->raw(), 5000);
  if (auto copied = copy_live_database(*source, path); !copied) return fail(Error::io(copied.error().message()));
  log::info("[DB] Copied legacy profile cache {} -> {} for auth-owned local storage", legacy.string(), path.string());
  return {};
}

Status reopen_locked() {
  auto row = read_active_row();
  if (!row) return fail(row.error());

  auto config = DatabaseConfig::default_config();
  if (!config) return fail(Error::internal("Failed to get database config: " + config.error().message()));

  if (auto cleared = DatabaseConnection::clear_active(); !cleared) return cleared;

  const std::string key(row->product_user_id());
  auto path = profile_database_path(config->db_path, key);
  if (!path) return fail(path.error());

  if (key != row->profile_id && !file_exists(*path)) {
    auto legacy = profile_database_path(config->db_path, row->profile_id);
    if (!legacy) return fail(legacy.error());
    if (file_exists(*legacy)) {
      if (auto copied = copy_legacy_profile_file(*legacy, *path); !copied) return copied;
    }
  }

  auto connection = DatabaseConnection::open_sqlite(*path);
  if (!connection) return fail(connection.error());
  DatabaseConnection::snapshot_database_file(*connection, *path);
  log::info("[DB] Using profile database for {} at: {}", key, path->string());

  // The connection is private to this reopen until it is published, so these steps take no lock.
  if (auto migrated = run_migrations_for(*connection, false, false); !migrated)
    return fail(step_failed("run active profile migrations", migrated.error()));
  if (auto seeded = seed_profile_database(*connection, config->db_path, *row); !seeded)
    return fail(step_failed("seed active profile database", seeded.error()));
  if (auto valid = validate_profile_database(*connection, key); !valid)
    return fail(step_failed("validate active profile database", valid.error()));
  if (auto pruned = prune_root_product_data(*row); !pruned)
    return fail(step_failed("prune root product data", pruned.error()));

  return DatabaseConnection::publish_active(std::make_shared<SharedConnection>(std::move(*connection)));
}

}  // namespace

Status reopen_active_profile() {
  std::lock_guard<std::mutex> serial(reopen_mutex());
  return reopen_locked();
}

Result<ActiveProfileSwitch> ActiveProfileSwitch::begin() {
  std::unique_lock<std::mutex> serial(reopen_mutex());
  // An empty slot (before start-up, or after a failed reopen) stays empty if the change fails.
  ConnectionHandle previous;
  if (auto current = DatabaseConnection::get(); current) {
    previous = std::move(*current);
  } else if (current.error().message() != kActiveNotInitialized) {
    return fail(current.error());
  }
  if (auto cleared = DatabaseConnection::clear_active(); !cleared) return fail(cleared.error());
  return ActiveProfileSwitch(std::move(serial), std::move(previous));
}

ActiveProfileSwitch::~ActiveProfileSwitch() {
  if (!serial_.owns_lock() || reopened_ || !previous_) return;
  (void)DatabaseConnection::publish_active(std::move(previous_));
}

Status ActiveProfileSwitch::reopen() {
  reopened_ = true;
  previous_.reset();
  return reopen_locked();
}

}  // namespace zendaro::db
