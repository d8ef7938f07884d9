/*
 * Deletes an owner's old closed time entries and reads the owner's projects, either as a set of
 * ids or as a count. The functions share no state, and each prepares its statement anew.
 */
#include "repositories/retention_repository.hpp"

#include "repositories/bound_statement.hpp"

namespace zendaro::retention_repository {

// The times are compared as text, so the cutoff must have the same ISO form as the stored ones to
// sort correctly. An entry that ended exactly at the cutoff stays.
Result<std::int64_t> delete_closed_entries_before(db::SqliteConnection& connection, std::string_view owner_id,
                                                  std::string_view cutoff_iso) {
  auto remove = connection.prepare(
      "DELETE FROM time_entries WHERE user_id = ?1 AND is_active = 0 AND COALESCE(end_time, start_time) < ?2");
  if (!remove) return fail(remove.error());
  if (auto bound = remove->bind(1, owner_id); !bound) return fail(bound.error());
  if (auto bound = remove->bind(2, cutoff_iso); !bound) return fail(bound.error());
  if (auto done = remove->run(); !done) return fail(done.error());
  // Read straight after the DELETE, before another write on the connection replaces the count.
  return connection.changes();
}

Result<std::set<std::string>> project_ids(db::SqliteConnection& connection, std::string_view owner_id) {
  auto read = connection.prepare("SELECT id FROM projects WHERE user_id = ?1");
  if (!read) return fail(read.error());
  if (auto bound = read->bind(1, owner_id); !bound) return fail(bound.error());
  auto ids = collect_rows<std::optional<std::string>>(
      *read, [](const db::Statement& row) -> Result<std::optional<std::string>> { return row.text(0); });
  if (!ids) return fail(ids.error());
  std::set<std::string> projects;
  // Rows with a NULL id are skipped, so the set can be smaller than project_count.
  for (auto& id : *ids)
    if (id) projects.insert(std::move(*id));
  return projects;
}

Result<std::int64_t> project_count(db::SqliteConnection& connection, std::string_view owner_id) {
  auto count = connection.prepare("SELECT COUNT(*) FROM projects WHERE user_id = ?1");
  if (!count) return fail(count.error());
  if (auto bound = count->bind(1, owner_id); !bound) return fail(bound.error());
  auto row = count->step();
  if (!row) return fail(row.error());
  // COUNT(*) gives one row even for an owner without projects; the 0 is only a fallback.
  return *row ? count->int64(0) : 0;
}

}  // namespace zendaro::retention_repository
