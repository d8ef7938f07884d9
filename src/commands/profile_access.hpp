#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "database/shared_connection.hpp"
#include "errors/error.hpp"

namespace zendaro {

// What the profile and data-management commands need of the identity and the store, in one
// place so their tests can stand in for the active profile.
struct ProfileAccess {
  // A command's requested owner id -> the product user id, or the mismatch error.
  std::function<Result<std::string>(std::optional<std::string>)> resolve_user_id;
  // The active identity's product user id.
  std::function<Result<std::string>()> product_user_id;
  // The active profile's "exports" folder, created on demand.
  std::function<Result<std::filesystem::path>()> exports_dir;
  // The active profile's shared connection.
  std::function<Result<db::ConnectionHandle>()> connection;

  // The process's own identity (LocalIdentity), folders (ProfileStorage) and store.
  static ProfileAccess active();
};

}  // namespace zendaro
