/*
 * Adds a project link to the autostart rules, with a runner that copes with the column being there
 * before the migration was recorded.
 */
#include "database/migrations/catalog.hpp"
#include "database/schema_probe.hpp"

namespace zendaro::db::migrations {

std::string_view m064_autostart_rule_project_id() {
  return R"sql(
-- The project a rule starts; local only, and no foreign key so a rule outlives its project.
ALTER TABLE autostart_rules ADD COLUMN project_id TEXT;
)sql";
}

Status run_migration_064_autostart_rule_project_id(SqliteConnection& db, const Migration& migration) {
  auto applied = migration_already_applied(db, migration.name);
  if (!applied) return fail(applied.error());
  if (!*applied) {
    auto has_column = column_exists(db, "autostart_rules", "project_id");
    if (!has_column) return fail(has_column.error());
    // The ALTER is the sole statement, so with the column present just the record is left to
    // write.
    if (*has_column) return finalize_migration_record(db, migration.name);
  }
  return run_catalog_text(db, migration);
}

}  // namespace zendaro::db::migrations
