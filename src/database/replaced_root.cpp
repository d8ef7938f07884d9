#include "database/replaced_root.hpp"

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
constexpr std::string_view kReplacedRootText =
    "Root database {} is {} while {} shows an earlier installation; nothing was changed and the backup {} was kept";

struct Schema {
  bool has_tables = false;
  bool has_identity = false;
};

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

bool exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// The root's latest pages may sit in its write-ahead log, and only a normal reader sees them;
// without a log the main file is the whole database, so no "-shm" file needs to be made.
std::optional<Schema> schema_of_root(const std::filesystem::path& path) {
  if (!exists(path.string() + "-wal")) return schema_of_closed_copy(path);
  auto db = SqliteConnection::open(path.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  if (!db) return std::nullopt;
  sqlite3_busy_timeout(db->raw(), 5000);
  return read_schema(*db);
}

bool is_folder(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

Status refuse_replaced_root(const std::filesystem::path& root_path) {
  struct stat info {};
  const bool has_content = ::stat(root_path.c_str(), &info) == 0 && info.st_size > 0;
  Schema root;
  if (has_content) {
    auto read = schema_of_root(root_path);
    if (!read) return {};
    root = *read;
  }
  if (root.has_identity) return {};

  const auto folder = root_path.parent_path();
  const auto profiles = folder / "profiles";
  const std::filesystem::path backup = root_path.string() + ".bak";
  std::optional<std::filesystem::path> earlier;
  if (is_folder(profiles)) {
    earlier = profiles;
  } else if (auto copy = schema_of_closed_copy(backup)) {
    // A backup of a store from before the identity tables only counts against an empty root;
    // an older root without them is upgraded by the migrations as usual.
    if (copy->has_identity || (copy->has_tables && !root.has_tables)) earlier = backup;
  }
  if (!earlier) return {};
  const char* what = root.has_tables ? "missing its canonical_identity table" : "empty";
  return fail(Error::internal(
      fmt::format(kReplacedRootText, root_path.string(), what, earlier->string(), backup.string())));
}

}  // namespace zendaro::db
