#include "commands/profile_access.hpp"

#include <fmt/format.h>

#include "database/config.hpp"
#include "database/connection.hpp"

namespace zendaro {

namespace {

// Call-through to the active identity row until the identity service is part of the build:
// the product user id is the trimmed account id when linked, else the profile id.
Result<std::string> read_product_user_id() {
  auto root = db::DatabaseConnection::root();
  if (!root) return fail(root.error());
  auto guard = (*root)->lock();
  if (!guard) return fail(guard.error());
  auto statement = (*guard)->prepare(
      "SELECT profile_id, trim(COALESCE(auth_user_id, '')) FROM canonical_identity WHERE is_active = 1 LIMIT 1");
  if (!statement) return fail(statement.error());
  auto row = statement->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(Error::internal("No active canonical identity"));
  const std::string linked = statement->text(1).value_or("");
  return linked.empty() ? statement->text(0).value_or("") : linked;
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\n\r\f\v");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\n\r\f\v") - first + 1);
}

Result<std::string> resolve_requested(std::optional<std::string> requested) {
  auto owner = read_product_user_id();
  if (!owner) return fail(owner.error());
  const std::string given = requested.value_or("");
  const std::string_view asked = trim(given);
  if (asked.empty() || asked == "local-user" || asked == *owner) return owner;
  return fail(Error::validation(std::string(kOwnerMismatch)));
}

Result<std::filesystem::path> active_exports_dir() {
  auto owner = read_product_user_id();
  if (!owner) return fail(owner.error());
  auto config = db::DatabaseConfig::default_config();
  if (!config) return fail(Error::internal(fmt::format("Failed to get database config: {}", config.error().message())));
  const auto folder = config->db_path.parent_path() / "profiles" / *owner / "exports";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return fail(Error::internal(fmt::format("Failed to create profile storage dir: {}", error.message())));
  return folder;
}

}  // namespace

ProfileAccess ProfileAccess::active() {
  return ProfileAccess{
      resolve_requested,
      read_product_user_id,
      active_exports_dir,
      [] { return db::DatabaseConnection::get(); },
  };
}

}  // namespace zendaro
