/*
 * Finds an export table by name and streams one owner's rows from it. find_export_table yields the
 * fixed query, OwnerRows::open prepares it and binds the owner, and each next() steps once and
 * refills the same cell buffer.
 */
#include "repositories/export_repository.hpp"

#include <array>
#include <utility>

namespace zendaro {

namespace {
// Project entries are tied to the owner through the joined project; project_entries.* keeps the
// project's own columns out of the export.
constexpr std::array<ExportTable, 3> kExportTables = {{
    {"time_entries", "SELECT * FROM time_entries WHERE user_id = ?1 ORDER BY start_time ASC"},
    {"app_entries", "SELECT * FROM app_entries WHERE user_id = ?1 ORDER BY start_time ASC"},
    {"project_entries",
     "SELECT project_entries.* FROM project_entries JOIN projects ON projects.id = project_entries.project_id "
     "WHERE projects.user_id = ?1 ORDER BY projects.name COLLATE NOCASE ASC"},
}};
}  // namespace

const ExportTable* find_export_table(std::string_view name) {
  // The pointer refers to static storage, so it stays valid for the whole run.
  for (const auto& table : kExportTables)
    if (table.name == name) return &table;
  return nullptr;
}

namespace export_repository {

Result<OwnerRows> OwnerRows::open(db::SqliteConnection& connection, const ExportTable& table,
                                  std::string_view owner_id) {
  auto statement = connection.prepare(table.query);
  if (!statement) return fail(statement.error());
  if (auto bound = statement->bind(1, owner_id); !bound) return fail(bound.error());
  return OwnerRows(std::move(*statement));
}

OwnerRows::OwnerRows(db::Statement statement) : statement_(std::move(statement)) {
  // Columns are known once the statement is prepared, so columns() is filled even when the owner
  // has no rows.
  const int count = statement_.column_count();
  columns_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) columns_.emplace_back(statement_.column_name(i));
  values_.resize(static_cast<std::size_t>(count));
}

Result<const std::vector<SqlCell>*> OwnerRows::next() {
  auto row = statement_.step();
  if (!row) return fail(row.error());
  // A null pointer here is a success value meaning the end, distinct from the error above.
  if (!*row) return nullptr;
  for (std::size_t i = 0; i < values_.size(); ++i) values_[i] = statement_.cell(static_cast<int>(i));
  return &values_;
}

}  // namespace export_repository

}  // namespace zendaro
