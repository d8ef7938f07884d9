#include "database/profile_paths.hpp"

namespace zendaro {

Status check_profile_key(std::string_view key) {
  const bool dots = key == "." || key == "..";
  if (key.empty() || dots || key.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
    return fail(Error::validation(std::string(kProfileKeyNotOneComponent)));
  return {};
}

Result<std::filesystem::path> profile_folder_path(const std::filesystem::path& root_db_path, std::string_view key) {
  if (auto checked = check_profile_key(key); !checked) return fail(checked.error());
  if (!root_db_path.has_parent_path()) return fail(Error::internal(std::string(kDatabasePathHasNoParent)));
  return root_db_path.parent_path() / kProfilesFolderName / key;
}

Result<std::filesystem::path> profile_database_path(const std::filesystem::path& root_db_path, std::string_view key) {
  auto folder = profile_folder_path(root_db_path, key);
  if (!folder) return fail(folder.error());
  return *folder / kProfileDatabaseFileName;
}

}  // namespace zendaro

#include <sys/stat.h>

#include <cerrno>

namespace zendaro {

std::error_code create_private_folders(const std::filesystem::path& folder) {
  std::filesystem::path built;
  for (const auto& part : folder) {
    built /= part;
    if (part == built.root_path() || part.empty()) continue;
    if (::mkdir(built.c_str(), 0700) == 0) continue;
    const int err = errno;
    if (err != EEXIST) return {err, std::generic_category()};
    std::error_code ec;
    if (!std::filesystem::is_directory(built, ec)) return ec ? ec : std::make_error_code(std::errc::not_a_directory);
  }
  return {};
}

}  // namespace zendaro
