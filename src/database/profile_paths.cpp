/*
 * Builds a profile's folder and database paths from the root database's path by joining text
 * alone; nothing here reads or creates files. The key is checked before it is joined, and the
 * database path extends the folder path, so a rejected key fails both.
 */
#include "database/profile_paths.hpp"

#include "util/text.hpp"

namespace zendaro::db {

Status check_profile_key(std::string_view key) {
  if (text::has_nul(key)) return fail(Error::validation(std::string(kProfileKeyHasNul)));
  const bool dots = key == "." || key == "..";
  if (key.empty() || dots || key.find_first_of("/\\") != std::string_view::npos)
    return fail(Error::validation(std::string(kProfileKeyNotOneComponent)));
  return {};
}

Result<std::filesystem::path> profile_folder_path(const std::filesystem::path& root_db_path, std::string_view key) {
  if (auto checked = check_profile_key(key); !checked) return fail(checked.error());
  // A bare file name such as "store.db" has no parent, and joining onto an empty one would give a
  // path relative to the working directory.
  if (!root_db_path.has_parent_path()) return fail(Error::internal(std::string(kDatabasePathHasNoParent)));
  return root_db_path.parent_path() / kProfilesFolderName / key;
}

Result<std::filesystem::path> profile_database_path(const std::filesystem::path& root_db_path, std::string_view key) {
  auto folder = profile_folder_path(root_db_path, key);
  if (!folder) return fail(folder.error());
  return *folder / kProfileDatabaseFileName;
}

std::string path_text(const std::filesystem::path& path) { return text::replace_invalid_utf8(path.native()); }

}  // namespace zendaro::db
