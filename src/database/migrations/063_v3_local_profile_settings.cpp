/*
 * Adds five device-local settings to the profile, either through the catalog text or, after an
 * interrupted run, column by column. The column list and the SQL text repeat the same definitions,
 * so a change to one must be made in the other.
 */
#include <array>
#include <string>

#include "database/migrations/catalog.hpp"
#include "database/schema_probe.hpp"
#include "util/log.hpp"

namespace zendaro::db::migrations {

namespace {
// One column to add: its name is used both for the existence check and, with the definition, in
// the ALTER.
struct LocalColumn {
  std::string_view name;
  std::string_view definition;
};
// Settings kept on this device only: never pushed or pulled.
constexpr std::array<LocalColumn, 5> kColumns{{
    {"widget_coach_enabled", "INTEGER NOT NULL DEFAULT 1"},
    {"schedule_reminder_enabled", "INTEGER NOT NULL DEFAULT 1"},
    {"goal_pacing_alert_enabled", "INTEGER NOT NULL DEFAULT 1"},
    {"project_check_in_interval_minutes", "INTEGER NOT NULL DEFAULT 15"},
    {"project_check_in_choice_at", "TEXT"},
}};

// Profiles that already had check-ins on keep the half-hour rhythm they were used to.
constexpr std::string_view kKeepIntervalOfActiveCheckIns =
    "UPDATE user_profile SET project_check_in_interval_minutes = 30 WHERE project_check_in_enabled = 1";
}  // namespace

std::string_view m063_v3_local_profile_settings() {
  return R"sql(
-- Coach, schedule and pacing switches and the check-in rhythm, kept on this device only.
ALTER TABLE user_profile ADD COLUMN widget_coach_enabled INTEGER NOT NULL DEFAULT 1;
ALTER TABLE user_profile ADD COLUMN schedule_reminder_enabled INTEGER NOT NULL DEFAULT 1;
ALTER TABLE user_profile ADD COLUMN goal_pacing_alert_enabled INTEGER NOT NULL DEFAULT 1;
ALTER TABLE user_profile ADD COLUMN project_check_in_interval_minutes INTEGER NOT NULL DEFAULT 15;
ALTER TABLE user_profile ADD COLUMN project_check_in_choice_at TEXT;
UPDATE user_profile SET project_check_in_interval_minutes = 30 WHERE project_check_in_enabled = 1;
)sql";
}

// A run cut short part-way leaves some columns without the name: add only the missing ones.
Status run_migration_063_v3_local_profile_settings(SqliteConnection& db, const Migration& migration) {
  auto applied = migration_already_applied(db, migration.name);
  if (!applied) return fail(applied.error());
  if (*applied) return run_catalog_text(db, migration);

  // All columns are checked before anything is changed, so the choice of path rests on the state
  // the earlier run left.
  std::array<bool, kColumns.size()> present{};
  bool any = false;
  for (size_t i = 0; i < kColumns.size(); ++i) {
    auto exists = column_exists(db, "user_profile", kColumns[i].name);
    if (!exists) return fail(exists.error());
    present[i] = *exists;
    any = any || *exists;
  }
  // With no column present the full text can run, including its own interval UPDATE.
  if (!any) return run_catalog_text(db, migration);

  log::info("Migration {} partially applied; adding only missing columns", migration.name);
  // Index 3 is project_check_in_interval_minutes; reordering kColumns would break this.
  const bool interval_existed = present[3];
  for (size_t i = 0; i < kColumns.size(); ++i) {
    // If the first two columns are present, the last three are added; repeating an existing one
    // would fail.
    if (present[i]) continue;
    const std::string alter = "ALTER TABLE user_profile ADD COLUMN " + std::string(kColumns[i].name) + " " +
                              std::string(kColumns[i].definition);
    if (auto added = db.exec(alter); !added) return added;
  }
  // The half-hour value is written just when this run added the column; an interval column that
  // was already there keeps its values.
  if (!interval_existed) {
    if (auto kept = db.exec(kKeepIntervalOfActiveCheckIns); !kept) return kept;
  }
  // Reached after every step succeeded; a failed ALTER leaves the name unrecorded, and the next
  // run goes on with what is still absent.
  return record_migration_applied(db, migration.name);
}

}  // namespace zendaro::db::migrations
