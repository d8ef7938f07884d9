#pragma once

#include <filesystem>
#include <string_view>

#include "errors/error.hpp"

namespace zendaro {

inline constexpr std::string_view kProfilesFolderName = "profiles";
inline constexpr std::string_view kProfileDatabaseFileName = "data.db";
inline constexpr std::string_view kDatabasePathHasNoParent = "Database path has no parent";
inline constexpr std::string_view kProfileKeyNotOneComponent =
    "Profile folder key must be one plain path component";

// A product user id becomes a folder name, so it must name exactly one folder below
// "profiles": not empty, not "." or "..", and without "/", "\" or NUL.
Status check_profile_key(std::string_view key);

// <folder of the root database>/profiles/<key>
Result<std::filesystem::path> profile_folder_path(const std::filesystem::path& root_db_path, std::string_view key);
// <folder of the root database>/profiles/<key>/data.db
Result<std::filesystem::path> profile_database_path(const std::filesystem::path& root_db_path, std::string_view key);

}  // namespace zendaro

namespace zendaro {

// Creates the folder and its missing parents as 0700 (profile data is the user's alone);
// an existing folder is success, so two threads creating the same one both succeed.
std::error_code create_private_folders(const std::filesystem::path& folder);

}  // namespace zendaro
