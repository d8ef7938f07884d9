/*
 * Works out the folder for one profile's files and creates it. profile_dir finds the active
 * identity and the configured database path, then hands both to profile_dir_at, which builds the
 * path, adds the sanitized kind and makes the folders.
 */
#include "services/profile_storage.hpp"

#include <fmt/format.h>

#include "database/config.hpp"
#include "database/profile_paths.hpp"
#include "util/files.hpp"
#include "util/text.hpp"

namespace zendaro {

namespace {

// An underscore is deliberately not in the kept set: it is replaced by itself, but does not count
// as a real character when the fallback is decided.
bool keeps(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

std::string sanitize_storage_kind(std::string_view kind) {
  const std::string_view trimmed = text::trim_white_space(kind);
  std::string out;
  bool all_underscores = true;
  for (size_t pos = 0; pos < trimmed.size();) {
    const auto b = static_cast<unsigned char>(trimmed[pos]);
    if (keeps(b)) {
      out.push_back(static_cast<char>(b));
      all_underscores = false;
      ++pos;
    } else {
      out.push_back('_');
      // Steps over the whole UTF-8 sequence, so a two-byte "é" gives one underscore, not two.
      pos += text::decode_utf8_at(trimmed, pos).length;
    }
  }
  // The flag starts true, so an empty kind lands here as well. "../" turns into "___" and ends as
  // "files", while "a/b" becomes "a_b".
  if (all_underscores) return std::string(kFallbackStorageKind);
  return out;
}

Result<std::filesystem::path> ProfileStorage::profile_dir_at(const std::filesystem::path& root_db_path,
                                                             const CanonicalIdentity& identity,
                                                             const std::optional<std::string>& kind) {
  // Checked here too because this function is public and can be called without going through
  // profile_dir.
  if (kind && text::has_nul(*kind)) return fail(Error::validation(std::string(kStorageKindHasNul)));
  auto folder = db::profile_folder_path(root_db_path, identity.product_user_id());
  if (!folder) return fail(folder.error());
  std::filesystem::path dir = *folder;
  // A blank kind means the profile folder itself. It must be tested before sanitizing, which would
  // turn it into "files".
  if (kind && !text::trim_white_space(*kind).empty()) dir /= sanitize_storage_kind(*kind);
  if (auto made = files::make_private_folders(dir); !made)
    return fail(Error::internal(fmt::format(fmt::runtime(kProfileStorageDirFailed), made.error().message())));
  return dir;
}

Result<std::filesystem::path> ProfileStorage::profile_dir(db::ProfileStore& store, std::optional<std::string> kind) {
  // Before the identity and the config, which may make folders of their own.
  if (kind && text::has_nul(*kind)) return fail(Error::validation(std::string(kStorageKindHasNul)));
  auto identity = LocalIdentity::active(store);
  if (!identity) return fail(identity.error());
  auto config = db::DatabaseConfig::default_config();
  if (!config) return fail(Error::internal("Failed to get database config: " + config.error().message()));
  return profile_dir_at(config->db_path, *identity, kind);
}

}  // namespace zendaro
