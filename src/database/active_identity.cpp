#include "database/active_identity.hpp"

#include "util/text.hpp"

namespace zendaro::db {

std::string_view product_user_id_of(std::string_view profile_id, const std::optional<std::string>& auth_user_id) {
  if (auth_user_id) {
    const std::string_view trimmed = text::trim_white_space(*auth_user_id);
    if (!trimmed.empty()) return trimmed;
  }
  return profile_id;
}

Result<ActiveIdentityRow> read_active_identity_row(SqliteConnection& root) {
  // typeof() keeps a non-text account id from being read as one.
  auto stmt = root.prepare(
      "SELECT profile_id, device_id, CASE WHEN typeof(auth_user_id) = 'text' THEN auth_user_id END "
      "FROM canonical_identity WHERE is_active = 1 LIMIT 1");
  if (!stmt) return fail(stmt.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(Error::database(std::string(kQueryReturnedNoRows)));
  auto profile_id = stmt->text(0);
  auto device_id = stmt->text(1);
  if (!profile_id || !device_id)
    return fail(Error::database("Invalid column type Null for the active identity's profile_id or device_id"));
  return ActiveIdentityRow{std::move(*profile_id), std::move(*device_id), stmt->text(2)};
}

}  // namespace zendaro::db
