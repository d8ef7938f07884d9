#include "database/profile_paths.hpp"

namespace zendaro::db {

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

std::string path_text(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  std::string out;
  out.reserve(bytes.size());
  for (size_t pos = 0; pos < bytes.size();) {
    const auto b0 = static_cast<unsigned char>(bytes[pos]);
    size_t length = b0 < 0x80 ? 1 : (b0 >= 0xC2 && b0 <= 0xDF) ? 2 : (b0 >= 0xE0 && b0 <= 0xEF) ? 3
                  : (b0 >= 0xF0 && b0 <= 0xF4) ? 4 : 0;
    bool valid = length != 0 && pos + length <= bytes.size();
    for (size_t i = 1; valid && i < length; ++i) {
      const auto b = static_cast<unsigned char>(bytes[pos + i]);
      valid = (b & 0xC0) == 0x80;
      // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 either.
      if (valid && i == 1) {
        if (b0 == 0xE0) valid = b >= 0xA0;
        if (b0 == 0xED) valid = b <= 0x9F;
        if (b0 == 0xF0) valid = b >= 0x90;
        if (b0 == 0xF4) valid = b <= 0x8F;
      }
    }
    if (valid) {
      out.append(bytes, pos, length);
      pos += length;
    } else {
      out += "\xEF\xBF\xBD";
      ++pos;
    }
  }
  return out;
}

}  // namespace zendaro::db
