#pragma once

#include <filesystem>

#include "errors/error.hpp"

namespace zendaro::platform {

// The application's reverse-DNS identifier: names its log folder and its runtime files.
inline constexpr const char* kAppIdentifier = "app.zendaro.Zendaro";
inline constexpr const char* kNoLogFolderText = "Could not determine app log directory";

inline constexpr const char* kNoDataFolderText = "Could not determine app data directory";

// $XDG_DATA_HOME/Zendaro, else ~/.local/share/Zendaro.
Result<std::filesystem::path> app_data_folder();
// $XDG_CACHE_HOME/Zendaro, else ~/.cache/Zendaro.
Result<std::filesystem::path> app_cache_folder();
// $XDG_STATE_HOME/app.zendaro.Zendaro, else ~/.local/state/app.zendaro.Zendaro.
Result<std::filesystem::path> app_log_folder();
// $XDG_RUNTIME_DIR, else the cache folder: where the single-instance lock and socket live.
Result<std::filesystem::path> app_runtime_folder();

}  // namespace zendaro::platform
