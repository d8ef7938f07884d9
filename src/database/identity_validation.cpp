/*
 * Counts rows in the root database and turns the first broken rule into a Validation error: at
 * least one identity, exactly one active, each with an existing profile, and no legacy owner rows
 * left. A query that cannot run returns its own error instead.
 */
#include "database/identity_validation.hpp"

#include <fmt/format.h>

#include <string>

#include "database/schema_probe.hpp"

namespace zendaro::db {

Status validate_identity_consistency(SqliteConnection& root) {
  auto identities = root.query_int("SELECT COUNT(*) FROM canonical_identity");
  if (!identities) return fail(identities.error());
  const std::int64_t total = identities->value_or(0);
  if (total < 1) return fail(Error::validation(fmt::format("Expected at least one local identity, found {}", total)));

  auto active = root.query_int("SELECT COUNT(*) FROM canonical_identity WHERE is_active = 1");
  if (!active) return fail(active.error());
  if (active->value_or(0) != 1)
    return fail(Error::validation(
        fmt::format("Expected exactly one active local identity, found {}", active->value_or(0))));

  // The left join keeps identities without a match, whose user_profile.id then reads as NULL; a
  // NULL profile_id matches nothing and is counted as well.
  auto orphans = root.query_int(
      "SELECT COUNT(*) FROM canonical_identity LEFT JOIN user_profile "
      "ON user_profile.id = canonical_identity.profile_id WHERE user_profile.id IS NULL");
  if (!orphans) return fail(orphans.error());
  if (orphans->value_or(0) != 0)
    return fail(Error::validation(
        fmt::format("Local identity references {} missing user_profile row(s)", orphans->value_or(0))));

  // Every offending owner column is named, not just the first, so one report shows the repair's gaps.
  std::string items;
  // Two offending columns with 2 and 1 rows are reported as "table.column=2, table.column=1";
  // columns with no such rows are left out.
  for (const auto& [table, column] : legacy_owner_columns()) {
    auto count = count_local_user_rows(root, table, column);
    if (!count) return fail(count.error());
    if (*count == 0) continue;
    if (!items.empty()) items += ", ";
    items += fmt::format("{}.{}={}", table, column, *count);
  }
  if (!items.empty())
    return fail(Error::validation("Legacy local-user rows remain after canonical identity migration: " + items));
  return {};
}

}  // namespace zendaro::db
