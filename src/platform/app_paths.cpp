/*
 * Works out per-user folders from the environment: the XDG variable first, then a path under HOME,
 * and an error if neither is usable. The variables are read again on each call, and no folder is
 * created or checked on disk here.
 */
#include "platform/app_paths.hpp"

#include <cstdlib>
#include <optional>

namespace zendaro::platform {

namespace {
// A relative XDG value is invalid by the base-directory rules and is ignored.
std::optional<std::filesystem::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  // Unset, empty and relative values all count as missing: XDG_DATA_HOME=data falls through to
  // HOME.
  if (!value || !*value || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}
}  // namespace

Result<std::filesystem::path> app_data_folder() {
  if (auto data = absolute_env("XDG_DATA_HOME")) return *data / "Zendaro";
  if (auto home = absolute_env("HOME")) return *home / ".local" / "share" / "Zendaro";
  return fail(Error::io(kNoDataFolderText));
}

Result<std::filesystem::path> app_cache_folder() {
  if (auto cache = absolute_env("XDG_CACHE_HOME")) return *cache / "Zendaro";
  if (auto home = absolute_env("HOME")) return *home / ".cache" / "Zendaro";
  return fail(Error::io("Could not determine app cache directory"));
}

Result<std::filesystem::path> app_log_folder() {
  if (auto state = absolute_env("XDG_STATE_HOME")) return *state / kAppIdentifier;
  if (auto home = absolute_env("HOME")) return *home / ".local" / "state" / kAppIdentifier;
  return fail(Error::io(kNoLogFolderText));
}

Result<std::filesystem::path> app_runtime_folder() {
  // Used as it is, with no subfolder added, so files put here need names of their own. The
  // fallbacks below do end in kAppIdentifier.
  if (auto runtime = absolute_env("XDG_RUNTIME_DIR")) return *runtime;
  if (auto cache = absolute_env("XDG_CACHE_HOME")) return *cache / kAppIdentifier;
  if (auto home = absolute_env("HOME")) return *home / ".cache" / kAppIdentifier;
  return fail(Error::io("Could not determine app runtime directory"));
}

}  // namespace zendaro::platform
