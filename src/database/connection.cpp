#include "database/connection.hpp"

#include <mutex>
#include <string>

#include "database/active_profile.hpp"
#include "database/config.hpp"
#include "database/migration_runner.hpp"
#include "database/recovery.hpp"
#include "util/files.hpp"
#include "util/log.hpp"

namespace zendaro::db {

namespace {
// Once-settable: init sets it, nothing replaces or clears it (outside tests).
std::mutex root_cell_mutex;
ConnectionHandle root_cell;

struct ActiveSlot {
  PoisonableMutex mutex;
  std::optional<ProfileConnectionState> state;
};
ActiveSlot& active_slot() {
  static ActiveSlot slot;
  return slot;
}

Error active_lock_error(const Error& lock_error) {
  return Error::internal("Failed to lock profile connection: " + lock_error.message());
}
}  // namespace

Result<SqliteConnection> DatabaseConnection::open_sqlite(const std::filesystem::path& path) {
  if (const auto parent = path.parent_path(); !parent.empty()) {
    if (auto made = files::make_private_folders(parent); !made) return fail(made.error().as_error());
  }
  auto connection = SqliteConnection::open(path.string(), kOpenFlags);
  if (!connection) return fail(connection.error());
  if (const int rc = sqlite3_busy_timeout(connection->raw(), 5000); rc != SQLITE_OK) {
    return fail(connection->last_error());
  }
  if (auto fk = connection->exec("PRAGMA foreign_keys = ON"); !fk) return fail(fk.error());
  // The returned mode is not inspected, but the pragma must answer with a row: a file that
  // is not a database fails here, before anything else touches it.
  auto wal = connection->prepare("PRAGMA journal_mode = WAL");
  if (!wal) return fail(wal.error());
  auto row = wal->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(Error::database("PRAGMA journal_mode = WAL returned no row"));
  return connection;
}

Status DatabaseConnection::init() {
  auto config = DatabaseConfig::default_config();
  if (!config) return fail(Error::internal("Failed to get database config: " + config.error().message()));

  auto connection = open_sqlite(config->db_path);
  if (!connection) return fail(connection.error());

  // The copy is taken before any migration of this run touches the file.
  snapshot_database_file(*connection, config->db_path);
  log::info("[DB] Using root database at: {}", config->db_path.string());

  {
    std::lock_guard<std::mutex> guard(root_cell_mutex);
    if (root_cell) return fail(Error::internal(std::string(kAlreadyInitialized)));
    root_cell = std::make_shared<SharedConnection>(std::move(*connection));
  }

  auto handle = root();
  if (!handle) return fail(handle.error());
  {
    auto locked = (*handle)->lock();
    if (!locked) {
      return fail(Error::internal("Failed to lock root database connection: " + locked.error().message()));
    }
    if (auto migrated = run_migrations_for(**locked, true, true); !migrated) return migrated;
  }

  if (auto reopened = reopen_active_profile(); !reopened) return reopened;
  if (auto repaired = recover_open_time_entries(); !repaired) return repaired;
  return {};
}

Result<ConnectionHandle> DatabaseConnection::root() {
  std::lock_guard<std::mutex> guard(root_cell_mutex);
  if (!root_cell) return fail(Error::internal(std::string(kRootNotInitialized)));
  return root_cell;
}

Result<ConnectionHandle> DatabaseConnection::get() {
  auto& slot = active_slot();
  auto locked = slot.mutex.lock();
  if (!locked) return fail(active_lock_error(locked.error()));
  if (!slot.state) return fail(Error::internal(std::string(kActiveNotInitialized)));
  return slot.state->connection;
}

Status DatabaseConnection::clear_active() {
  auto& slot = active_slot();
  ConnectionHandle dropped;
  {
    auto locked = slot.mutex.lock();
    if (!locked) return fail(active_lock_error(locked.error()));
    if (slot.state) dropped = std::move(slot.state->connection);
    slot.state.reset();
  }
  // The old connection closes outside the slot lock, when its last holder lets go.
  return {};
}

Status DatabaseConnection::publish_active(ConnectionHandle connection) {
  auto& slot = active_slot();
  ConnectionHandle dropped;
  {
    auto locked = slot.mutex.lock();
    if (!locked) return fail(active_lock_error(locked.error()));
    if (slot.state) dropped = std::move(slot.state->connection);
    slot.state = ProfileConnectionState{std::move(connection)};
  }
  return {};
}

namespace test_hooks {
void reset_process_connections() {
  {
    std::lock_guard<std::mutex> guard(root_cell_mutex);
    root_cell.reset();
  }
  (void)DatabaseConnection::clear_active();
}
}  // namespace test_hooks

}  // namespace zendaro::db
