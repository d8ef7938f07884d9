#include "database/config.hpp"

#include <cstdlib>
#include <optional>
#include <string>

#include "util/files.hpp"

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
  if (auto made = files::make_private_folders(folder); !made) return fail(made.error().as_error());
  return DatabaseConfig{folder / kRootDatabaseName};
}

}  // namespace zendaro::db
