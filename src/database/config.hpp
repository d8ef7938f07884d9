#pragma once

#include <filesystem>
#include <string_view>

#include "errors/error.hpp"

namespace zendaro::db {

inline constexpr std::string_view kNoDataDirectory = "Could not determine app data directory";
inline constexpr std::string_view kDataFolderName = "Zendaro";
inline constexpr std::string_view kRootDatabaseName = "zendaro.db";

// Where the root database lives.
struct DatabaseConfig {
  std::filesystem::path db_path;

  // $XDG_DATA_HOME/Zendaro, else $HOME/.local/share/Zendaro; the folder is created (0700).
  // Fails with an Io error: kNoDataDirectory when neither variable is usable, else the
  // system's text for a folder that cannot be made.
  static Result<DatabaseConfig> default_config();
};

}  // namespace zendaro::db
