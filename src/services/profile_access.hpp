#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "database/shared_connection.hpp"
#include "errors/error.hpp"

namespace zendaro {

// What the profile and data-management use cases need of the identity and the store, in one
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

// Runs work on the active profile's connection, held until work returns. work answers
// std::expected<T, std::string>; a missing store answers its display text, a failed lock the
// lock's own message.
template <class F>
auto with_locked_profile(const ProfileAccess& access, F&& work) -> decltype(work(std::declval<db::SqliteConnection&>())) {
  auto shared = access.connection();
  if (!shared) return std::unexpected(shared.error().display());
  auto guard = (*shared)->lock();
  if (!guard) return std::unexpected(guard.error().message());
  return std::forward<F>(work)(**guard);
}

}  // namespace zendaro
