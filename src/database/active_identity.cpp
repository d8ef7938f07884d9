/*
 * Picks the owner id for a local profile; the returned view borrows from the arguments, which must
 * outlive it.
 */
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

}  // namespace zendaro::db
