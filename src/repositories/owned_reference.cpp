/*
 * Turns an optional id into one known to name a row of the given owner, choosing a fixed query by
 * table.
 */
#include "repositories/owned_reference.hpp"

#include "repositories/bound_statement.hpp"
#include "util/text.hpp"

namespace zendaro {

namespace {
std::string_view lookup_of(OwnedTable table) {
  switch (table) {
    case OwnedTable::Projects: return "SELECT 1 FROM projects WHERE id = ?1 AND user_id = ?2";
    case OwnedTable::TimeEntries: return "SELECT 1 FROM time_entries WHERE id = ?1 AND user_id = ?2";
  }
  return {};
}
}  // namespace

Result<std::optional<std::string>> owned_reference(db::SqliteConnection& connection, OwnedTable table,
                                                   std::string_view owner, const std::optional<std::string>& id) {
  auto trimmed = text::clean_optional(id);
  // A blank id ends here, before any query is prepared.
  if (!trimmed) return std::optional<std::string>{};
  auto statement = prepare_bound(connection, lookup_of(table), *trimmed, owner);
  if (!statement) return fail(statement.error());
  auto found = statement->step();
  if (!found) return fail(found.error());
  // The owner is part of the WHERE, so a foreign row and a missing one both step to no row.
  if (!*found) return std::optional<std::string>{};
  return trimmed;
}

}  // namespace zendaro
