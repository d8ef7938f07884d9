/*
 * Adds a tie-breaking row id to the pull cursors and allows one onboarding row per user. The
 * runner handles a run that stopped between the two.
 */
#include "database/migrations/catalog.hpp"
#include "database/schema_probe.hpp"
#include "util/log.hpp"

namespace zendaro::db::migrations {

std::string_view m054_cloud_pull_cursors() {
  return R"sql(
-- The id of the last pulled row breaks ties between rows with the same updated_at.
ALTER TABLE sync_state ADD COLUMN last_pulled_id TEXT;
CREATE UNIQUE INDEX IF NOT EXISTS idx_onboarding_progress_user_unique ON onboarding_progress(user_id);
)sql";
}

// A run cut short after the ALTER leaves the column without the name: add only the index.
Status run_migration_054_cloud_pull_cursors(SqliteConnection& db, const Migration& migration) {
  auto applied = migration_already_applied(db, migration.name);
  if (!applied) return fail(applied.error());
  if (*applied) return run_catalog_text(db, migration);
  auto has_column = column_exists(db, "sync_state", "last_pulled_id");
  if (!has_column) return fail(has_column.error());
  // No column means nothing was applied, so the full text can run. Once it exists, repeating the
  // ALTER would fail on a duplicate column.
  if (!*has_column) return run_catalog_text(db, migration);

  log::info("Migration {} partially applied; finalizing migration record", migration.name);
  // IF NOT EXISTS covers a run that stopped after creating the index.
  if (auto index = db.exec("CREATE UNIQUE INDEX IF NOT EXISTS idx_onboarding_progress_user_unique "
                           "ON onboarding_progress(user_id)");
      !index) {
    return index;
  }
  // Recorded last, so a failed index is tried again.
  return record_migration_applied(db, migration.name);
}

}  // namespace zendaro::db::migrations
