#include "database/config.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

namespace zendaro::db {

namespace {
// The base directory spec ignores relative values, and so do we: a relative data folder
// would move with the working directory.
std::optional<std::filesystem::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0' || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}
}  // namespace

Status create_private_directories(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return {};
    return fail(Error::from_errno(ENOTDIR));
  }
  if (errno != ENOENT) return fail(Error::from_errno(errno));
  const auto parent = folder.parent_path();
  if (!parent.empty() && parent != folder) {
    if (auto made = create_private_directories(parent); !made) return made;
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(Error::from_errno(errno));
  if (::stat(folder.c_str(), &info) != 0) return fail(Error::from_errno(errno));
  if (!S_ISDIR(info.st_mode)) return fail(Error::from_errno(ENOTDIR));
  return {};
}

Result<DatabaseConfig> DatabaseConfig::default_config() {
  std::filesystem::path base;
  if (auto xdg = absolute_env("XDG_DATA_HOME")) {
    base = *xdg;
  } else if (auto home = absolute_env("HOME")) {
    base = *home / ".local" / "share";
  } else {
    return fail(Error::io(std::string(kNoDataDirectory)));
  }
  const auto folder = base / kDataFolderName;
  if (auto made = create_private_directories(folder); !made) return fail(made.error());
  return DatabaseConfig{folder / kRootDatabaseName};
}

}  // namespace zendaro::db
