/*
 * Declares the pieces that the catalog puts together: a text function for each migration and a run
 * function for those that need more than their text. Migration, SqliteConnection and Status come
 * in through migration_runner.hpp. A declaration here runs nothing by itself; a migration takes
 * part once catalog.cpp lists its name with the pointers. The definitions live in separate files,
 * so a name that is declared and listed but not defined shows up as a link error.
 */
#pragma once

#include <string_view>

#include "database/migration_runner.hpp"

// The texts of the migration list, one file per migration named as the migration, and the
// functions of the entries that probe the schema before (or instead of) running their text.
namespace zendaro::db::migrations {

// Records a migration whose effect is already in the file but whose name is missing.
Status finalize_migration_record(SqliteConnection& db, std::string_view name);

// The text functions share one signature because the catalog stores their addresses in the same
// field. They return a view and not a string, so the characters must outlive the call: a literal
// does, and so does a function-local static.
std::string_view m001_create_user_profile();
std::string_view m002_create_projects();
std::string_view m003_create_time_entries();
std::string_view m006_create_app_usage();
std::string_view m007_create_app_triggers();
std::string_view m008_create_daily_summaries();
std::string_view m009_create_insights();
std::string_view m010_create_sync_queue();
std::string_view m011_add_auth_user_id();
std::string_view m015_alter_time_entries_tracking();
std::string_view m016_add_date_local_time_entries();
std::string_view m017_drop_unused_tables();
std::string_view m020_add_ms_columns_time_entries();
std::string_view m021_create_activity_entries();
std::string_view m022_drop_activity_samples();
std::string_view m023_rename_break_seconds_to_break_time();
// Entries with a run function at the end of this header still have a text function, since the
// runner reads its SQL through the Migration it is given.
std::string_view m024_drop_scroll_distance_from_activity_entries();
std::string_view m025_create_project_entries();
std::string_view m026_add_project_rollups_and_fixed_price();
std::string_view m027_backfill_project_entries();
std::string_view m028_drop_activity_tables();
std::string_view m029_rebuild_projects_rate();
std::string_view m030_recalc_project_entries_rate();
std::string_view m031_create_app_entries();
std::string_view m032_create_app_entries_summary_view();
std::string_view m033_add_project_id_to_app_entries();
std::string_view m034_create_app_icons();
std::string_view m035_add_icon_key_to_app_entries();
std::string_view m036_add_context_switches_to_time_entries();
std::string_view m037_add_settings_columns_user_profile();
std::string_view m038_create_app_category_map();
std::string_view m039_create_focus_templates();
std::string_view m040_create_autostart_rules();
std::string_view m041_add_insights_settings();
std::string_view m042_add_candle_tuning_user_profile();
std::string_view m043_update_candle_tuning_defaults();
std::string_view m044_add_notification_policy_settings();
std::string_view m045_canonical_identity();
std::string_view m046_canonical_user_migration();
std::string_view m047_onboarding_persistence();
std::string_view m048_repair_legacy_local_user_identity();
std::string_view m049_backfill_onboarding_completed();
std::string_view m050_multi_account_local_identity();
std::string_view m051_sync_outbox_state_and_profile_storage();
std::string_view m052_cleanup_and_sync_tables();
std::string_view m053_track_profile_claim_history();
std::string_view m054_cloud_pull_cursors();
std::string_view m055_coalesce_high_churn_sync_outbox();
std::string_view m056_sync_activity_icons();
std::string_view m057_profile_privacy_consent_data();
std::string_view m058_queue_full_sync_repair();
std::string_view m059_bill_idle_time_default_on();
std::string_view m060_tombstone_natural_keys();
std::string_view m061_idle_threshold_sane_default();
std::string_view m062_create_workbook_notes();
std::string_view m063_v3_local_profile_settings();
std::string_view m064_autostart_rule_project_id();
std::string_view m065_app_entries_affinity_index();
std::string_view m066_create_tasks_and_plan_blocks();
std::string_view m067_task_schedule();
std::string_view m068_checkin_interval_15();
// The text of 069 and of 070 is assembled from the trigger generators on the first call, so a
// change to a generator or to a table description changes what these two return.
std::string_view m069_create_clients();
std::string_view m070_versioned_keys_never_collide();
std::string_view m071_sync_state_server_cursor();
std::string_view m072_sync_outbox_open_entity_index();
std::string_view m073_app_entries_owner_start_index();

// The run functions receive their own catalog entry, which gives them the name to look up and
// record as well as the text. An entry with such a function takes over that bookkeeping, as the
// runners of 067 and 069 do by checking the name first and recording it at the end.
Status run_migration_024_drop_scroll_distance_from_activity_entries(SqliteConnection& db, const Migration& migration);
Status run_migration_026_add_project_rollups_and_fixed_price(SqliteConnection& db, const Migration& migration);
Status run_migration_029_rebuild_projects_rate(SqliteConnection& db, const Migration& migration);
Status run_migration_054_cloud_pull_cursors(SqliteConnection& db, const Migration& migration);
Status run_migration_063_v3_local_profile_settings(SqliteConnection& db, const Migration& migration);
Status run_migration_064_autostart_rule_project_id(SqliteConnection& db, const Migration& migration);
Status run_migration_067_task_schedule(SqliteConnection& db, const Migration& migration);
// Differs from 067 in what an existing column means: here the text runs anyway and just the ADD
// COLUMN on projects is skipped, while 067 skips its whole text.
Status run_migration_069_clients(SqliteConnection& db, const Migration& migration);

}  // namespace zendaro::db::migrations
