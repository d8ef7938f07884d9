#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "errors/error.hpp"

namespace zendaro::db {

inline constexpr std::string_view kProfilesFolderName = "profiles";
inline constexpr std::string_view kProfileDatabaseFileName = "data.db";
inline constexpr std::string_view kDatabasePathHasNoParent = "Database path has no parent";
inline constexpr std::string_view kProfileKeyNotOneComponent =
    "Profile folder key must be one plain path component";
inline constexpr std::string_view kProfileKeyHasNul = "Profile folder key must not contain NUL characters";

// A product user id becomes a folder name, so it must name exactly one folder below
// "profiles": not empty, not "." or "..", and without "/", "\" or NUL.
Status check_profile_key(std::string_view key);

// <folder of the root database>/profiles/<key>
Result<std::filesystem::path> profile_folder_path(const std::filesystem::path& root_db_path, std::string_view key);
// <folder of the root database>/profiles/<key>/data.db
Result<std::filesystem::path> profile_database_path(const std::filesystem::path& root_db_path, std::string_view key);

// The path's bytes read as UTF-8, each invalid sequence replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);
}  // namespace zendaro::db
