#include "database/backup.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "database/config.hpp"
#include "database/connection.hpp"
#include "database/profile_store.hpp"
#include "database/replaced_store.hpp"
#include "util/log.hpp"

namespace zendaro::db {

namespace {
bool file_exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

void remove_partial(const std::filesystem::path& partial) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    std::remove((partial.string() + suffix).c_str());
  }
}

// The copy must be on disk before it replaces the previous one.
Status sync_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(Error::from_errno(errno));
  const int rc = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (rc != 0) return fail(Error::from_errno(error));
  return {};
}

Status run_backup(sqlite3* source, sqlite3* target) {
  sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
  if (backup == nullptr) {
    return fail(Error::from_sqlite(sqlite3_errcode(target), sqlite3_errmsg(target)));
  }
  int rc = SQLITE_OK;
  // One step over every page keeps the source's read snapshot for the whole copy; busy or
  // locked answers only come from a checkpoint or recovery in progress, so a short wait helps.
  for (int attempt = 0; attempt < 100; ++attempt) {
    rc = sqlite3_backup_step(backup, -1);
    if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
    sqlite3_sleep(50);
  }
  const int finished = sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE || finished != SQLITE_OK) {
    const int code = rc != SQLITE_DONE ? rc : finished;
    // After finish the target connection carries the text of what went wrong.
    return fail(Error::from_sqlite(code, sqlite3_errmsg(target)));
  }
  return {};
}
}  // namespace

Status copy_live_database(SqliteConnection& source, const std::filesystem::path& target) {
  const std::filesystem::path partial = target.string() + ".partial";
  remove_partial(partial);
  {
    auto out = SqliteConnection::open(partial.string(),
                                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    if (!out) {
      remove_partial(partial);
      return fail(out.error());
    }
    // The partial file is thrown away on any failure, so it needs no rollback journal, and one
    // fsync of the finished file (below) replaces SQLite's syncs of every step.
    if (auto fast = out->exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = 16"); !fast) {
      out = SqliteConnection();
      remove_partial(partial);
      return fast;
    }
    if (auto copied = run_backup(source.raw(), out->raw()); !copied) {
      out = SqliteConnection();
      remove_partial(partial);
      return copied;
    }
  }
  if (auto synced = sync_file(partial); !synced) {
    remove_partial(partial);
    return synced;
  }
  if (std::rename(partial.c_str(), target.c_str()) != 0) {
    const int error = errno;
    remove_partial(partial);
    return fail(Error::from_errno(error));
  }
  return {};
}

namespace {
std::filesystem::path copy_path_of(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  if (name.empty()) name = "data.db";
  return path.parent_path() / (name + ".bak");
}

// The refresh's steps with the reader and the checkpoint given: the opening connection itself
// at open time, or a reader of its own beside the app's connection later.
void refresh_copy(SqliteConnection& reader, const std::filesystem::path& path,
                  const std::function<Status()>& checkpoint) {
  auto check = reader.query_text("PRAGMA quick_check(1)");
  if (!check || !check->has_value() || **check != "ok") {
    log::error("[DB] Skipping backup refresh — quick_check failed for {} (keeping previous backup)",
               path.string());
    return;
  }
  const auto copy = copy_path_of(path);
  if (!may_replace_backup(reader, copy)) {
    log::error("[DB] Skipping backup refresh — {} holds no identity rows while {} shows an earlier installation "
               "(keeping previous backup)",
               path.string(), copy.string());
    return;
  }
  if (auto done = checkpoint(); !done) {
    log::error("[DB] Backup checkpoint failed for {}: {}", path.string(), done.error().message());
    return;
  }
  if (auto copied = copy_live_database(reader, copy); !copied) {
    log::error("[DB] Backup copy failed for {}: {}", path.string(), copied.error().message());
    return;
  }
  log::info("[DB] Refreshed backup at {}", copy.string());
}
}  // namespace

void DatabaseConnection::snapshot_database_file(SqliteConnection& connection,
                                                const std::filesystem::path& path) {
  if (!file_exists(path)) return;
  refresh_copy(connection, path, [&connection] { return connection.exec("PRAGMA wal_checkpoint(TRUNCATE);"); });
}

void refresh_deferred_backup(const DeferredBackup& backup) {
  if (!file_exists(backup.path)) return;
  auto reader = DatabaseConnection::open_read_only(backup.path);
  if (!reader) {
    log::error("[DB] Backup copy failed for {}: {}", backup.path.string(), reader.error().message());
    return;
  }
  refresh_copy(*reader, backup.path, [&backup]() -> Status {
    if (!backup.connection) return fail(Error::internal("no connection to the file"));
    // Held only for the checkpoint, which moves the log into the main file; the copy itself
    // reads through the reader's own snapshot.
    auto locked = lock_connection(*backup.connection);
    if (!locked) return fail(locked.error());
    return (*locked)->exec("PRAGMA wal_checkpoint(TRUNCATE);");
  });
}

Result<std::filesystem::path> backup_database_file_at(const std::filesystem::path& root_path) {
  const auto copy = root_path.parent_path() / kPreCanonicalBackupName;
  if (file_exists(copy)) {
    log::info("[DB] Canonical identity backup already exists at: {}", copy.string());
    return copy;
  }
  if (file_exists(root_path)) {
    // A reader of its own: the root connection is in the middle of the migration run.
    auto source = SqliteConnection::open(root_path.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    if (!source) return fail(Error::io(source.error().message()));
    sqlite3_busy_timeout(source->raw(), 5000);
    if (auto copied = copy_live_database(*source, copy); !copied) {
      return fail(Error::io(copied.error().message()));
    }
    log::info("[DB] Created pre-canonical identity backup at: {}", copy.string());
  }
  return copy;
}

Result<std::filesystem::path> backup_database_file() {
  auto config = DatabaseConfig::default_config();
  if (!config) return fail(Error::io(config.error().message()));
  return backup_database_file_at(config->db_path);
}

}  // namespace zendaro::db
