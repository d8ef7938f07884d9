#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "errors/error.hpp"
#include "services/local_identity.hpp"

namespace zendaro {

inline constexpr std::string_view kProfileStorageDirFailed = "Failed to create profile storage dir: {}";
inline constexpr std::string_view kFallbackStorageKind = "files";
inline constexpr std::string_view kStorageKindHasNul = "Storage kind must not contain NUL characters";

// A kind names one sub-folder: ASCII letters, digits and "-" stay, every other Unicode
// scalar becomes one "_", and a kind of nothing but "_" becomes "files". No separator or dot
// survives, so a kind never leaves the profile folder.
std::string sanitize_storage_kind(std::string_view kind);

// The folder of one profile's files beside the root database, or its kind sub-folder;
// created when missing. A kind holding NUL is refused rather than folded, before anything is made.
class ProfileStorage {
 public:
  // For the active identity and the store's root location.
  static Result<std::filesystem::path> profile_dir(db::ProfileStore& store, std::optional<std::string> kind);
  // The same for a given root database path and identity.
  static Result<std::filesystem::path> profile_dir_at(const std::filesystem::path& root_db_path,
                                                      const CanonicalIdentity& identity,
                                                      const std::optional<std::string>& kind);
};

}  // namespace zendaro
