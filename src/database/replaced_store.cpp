#include "database/replaced_store.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <cctype>
#include <optional>
#include <string>

#include "database/sqlite.hpp"

namespace zendaro::db {

namespace {

// The details of the start-up dialog: which file, what is wrong with it, and what was kept.
constexpr std::string_view kReplacedStoreText =
    "{} database {} is {} while {} shows an earlier installation; nothing was changed and the backup {} was kept";

struct Schema {
  bool has_tables = false;
  bool has_identity = false;
};

// What an earlier installation left in a copy, against the store that would replace it. A backup
// from before the identity tables only counts against a store with no tables at all; an older
// store without them is upgraded by the migrations as usual.
bool shows_more_than(const Schema& copy, const Schema& store) {
  return copy.has_identity || (copy.has_tables && !store.has_tables);
}

// An answer only when the file reads as a database; anything else is left to the normal opening.
std::optional<Schema> read_schema(SqliteConnection& db) {
  auto tables = db.query_int("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'");
  auto identity =
      db.query_int("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'canonical_identity'");
  if (!tables || !identity || !tables->has_value() || !identity->has_value()) return std::nullopt;
  return Schema{**tables > 0, **identity > 0};
}

// Opened immutable: not even a lock or a "-shm" file touches a closed copy.
std::string immutable_uri(const std::filesystem::path& path) {
  std::string uri = "file:";
  for (unsigned char c : path.string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += fmt::format("%{:02X}", c);
    }
  }
  return uri + "?immutable=1";
}

std::optional<Schema> schema_of_closed_copy(const std::filesystem::path& path) {
  auto db = SqliteConnection::open(immutable_uri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
  if (!db) return std::nullopt;
  return read_schema(*db);
}

bool file_exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// A store's latest pages may sit in its write-ahead log, and only a normal reader sees them;
// without a log the main file is the whole database, so no "-shm" file needs to be made.
std::optional<Schema> schema_of_live(const std::filesystem::path& path) {
  if (!file_exists(path.string() + "-wal")) return schema_of_closed_copy(path);
  auto db = SqliteConnection::open(path.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  if (!db) return std::nullopt;
  sqlite3_busy_timeout(db->raw(), 5000);
  return read_schema(*db);
}

// A missing or zero-byte file reads as an empty store; one that is not a database gets no
// answer and is left to the normal opening, which reports it.
std::optional<Schema> schema_of_file(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || info.st_size == 0) return Schema{};
  return schema_of_live(path);
}

bool is_folder(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

Status refuse_replaced_root(const std::filesystem::path& root_path) {
  auto read = schema_of_file(root_path);
  if (!read) return {};
  const Schema root = *read;
  if (root.has_identity) return {};

  const auto folder = root_path.parent_path();
  const auto profiles = folder / "profiles";
  const std::filesystem::path backup = root_path.string() + ".bak";
  std::optional<std::filesystem::path> earlier;
  if (is_folder(profiles)) {
    earlier = profiles;
  } else if (auto copy = schema_of_closed_copy(backup)) {
    if (shows_more_than(*copy, root)) earlier = backup;
  }
  if (!earlier) return {};
  const char* what = root.has_tables ? "missing its canonical_identity table" : "empty";
  return fail(Error::internal(
      fmt::format(kReplacedStoreText, "Root", root_path.string(), what, earlier->string(), backup.string())));
}

Status refuse_replaced_profile(const std::filesystem::path& profile_path) {
  auto store = schema_of_file(profile_path);
  if (!store) return {};
  if (store->has_identity) return {};
  const std::filesystem::path backup = profile_path.string() + ".bak";
  auto copy = schema_of_closed_copy(backup);
  if (!copy || !shows_more_than(*copy, *store)) return {};
  const char* what = store->has_tables ? "missing its canonical_identity table" : "empty";
  return fail(Error::internal(
      fmt::format(kReplacedStoreText, "Profile", profile_path.string(), what, backup.string(), backup.string())));
}

bool may_replace_backup(SqliteConnection& source, const std::filesystem::path& copy) {
  auto store = read_schema(source);
  if (!store) return true;
  if (store->has_identity) {
    auto rows = source.query_int("SELECT COUNT(*) FROM canonical_identity");
    if (rows && rows->has_value() && **rows > 0) return true;
  }
  if (!file_exists(copy)) return true;
  auto earlier = schema_of_closed_copy(copy);
  if (!earlier) return true;
  // A store whose identity table is there but empty counts as one without it.
  store->has_identity = false;
  return !shows_more_than(*earlier, *store);
}

}  // namespace zendaro::db
