/*
 * Holds the ordered migration list and hands it out as a span. An entry pairs the recorded name
 * with a function that yields the SQL text and, where the step needs its own logic, a function
 * that runs it; the rest carry nullptr there. The numbers have gaps, so an entry's index is not
 * its number: 006_create_app_usage sits at index 3, after 001, 002 and 003. A new migration goes
 * at the end, with its text function declared in catalog.hpp.
 */
#include "database/migrations/catalog.hpp"

#include <array>

#include "util/log.hpp"

namespace zendaro::db {

namespace migrations {
// Writes the name and nothing else: it runs no SQL text and probes no schema, so the caller must
// already have established that the whole effect is present. This matters because a recorded name
// is final for the runners: run_migration_067_task_schedule and run_migration_069_clients both
// return at once when the name is found, so a name recorded too early would hide the step from
// then on. Those two call record_migration_applied directly and so write no such log line.
Status finalize_migration_record(SqliteConnection& db, std::string_view name) {
  // Logged before the record is written, so the line shows up even when the write below then
  // fails. It reports an attempt, not a finished record.
  log::info("Migration {} partially applied; finalizing migration record", name);
  // The status of the write is the result, so a name that could not be recorded reaches the caller
  // as an error.
  return record_migration_applied(db, name);
}
}  // namespace migrations

namespace {
using namespace migrations;

// The order is the history: every file moves through it front to back, and a name once
// shipped never changes.
constexpr std::array kCatalog{
    Migration{"001_create_user_profile", &m001_create_user_profile, nullptr},
    Migration{"002_create_projects", &m002_create_projects, nullptr},
    Migration{"003_create_time_entries", &m003_create_time_entries, nullptr},
    Migration{"006_create_app_usage", &m006_create_app_usage, nullptr},
    Migration{"007_create_app_triggers", &m007_create_app_triggers, nullptr},
    Migration{"008_create_daily_summaries", &m008_create_daily_summaries, nullptr},
    Migration{"009_create_insights", &m009_create_insights, nullptr},
    Migration{"010_create_sync_queue", &m010_create_sync_queue, nullptr},
    Migration{"011_add_auth_user_id", &m011_add_auth_user_id, nullptr},
    Migration{"015_alter_time_entries_tracking", &m015_alter_time_entries_tracking, nullptr},
    Migration{"016_add_date_local_time_entries", &m016_add_date_local_time_entries, nullptr},
    Migration{"017_drop_unused_tables", &m017_drop_unused_tables, nullptr},
    Migration{"020_add_ms_columns_time_entries", &m020_add_ms_columns_time_entries, nullptr},
    Migration{"021_create_activity_entries", &m021_create_activity_entries, nullptr},
    Migration{"022_drop_activity_samples", &m022_drop_activity_samples, nullptr},
    Migration{"023_rename_break_seconds_to_break_time", &m023_rename_break_seconds_to_break_time, nullptr},
    Migration{"024_drop_scroll_distance_from_activity_entries", &m024_drop_scroll_distance_from_activity_entries, &run_migration_024_drop_scroll_distance_from_activity_entries},
    Migration{"025_create_project_entries", &m025_create_project_entries, nullptr},
    Migration{"026_add_project_rollups_and_fixed_price", &m026_add_project_rollups_and_fixed_price, &run_migration_026_add_project_rollups_and_fixed_price},
    Migration{"027_backfill_project_entries", &m027_backfill_project_entries, nullptr},
    Migration{"028_drop_activity_tables", &m028_drop_activity_tables, nullptr},
    Migration{"029_rebuild_projects_rate", &m029_rebuild_projects_rate, &run_migration_029_rebuild_projects_rate},
    Migration{"030_recalc_project_entries_rate", &m030_recalc_project_entries_rate, nullptr},
    Migration{"031_create_app_entries", &m031_create_app_entries, nullptr},
    Migration{"032_create_app_entries_summary_view", &m032_create_app_entries_summary_view, nullptr},
    Migration{"033_add_project_id_to_app_entries", &m033_add_project_id_to_app_entries, nullptr},
    Migration{"034_create_app_icons", &m034_create_app_icons, nullptr},
    Migration{"035_add_icon_key_to_app_entries", &m035_add_icon_key_to_app_entries, nullptr},
    Migration{"036_add_context_switches_to_time_entries", &m036_add_context_switches_to_time_entries, nullptr},
    Migration{"037_add_settings_columns_user_profile", &m037_add_settings_columns_user_profile, nullptr},
    Migration{"038_create_app_category_map", &m038_create_app_category_map, nullptr},
    Migration{"039_create_focus_templates", &m039_create_focus_templates, nullptr},
    Migration{"040_create_autostart_rules", &m040_create_autostart_rules, nullptr},
    Migration{"041_add_insights_settings", &m041_add_insights_settings, nullptr},
    Migration{"042_add_candle_tuning_user_profile", &m042_add_candle_tuning_user_profile, nullptr},
    Migration{"043_update_candle_tuning_defaults", &m043_update_candle_tuning_defaults, nullptr},
    Migration{"044_add_notification_policy_settings", &m044_add_notification_policy_settings, nullptr},
    Migration{"045_canonical_identity", &m045_canonical_identity, nullptr},
    Migration{"046_canonical_user_migration", &m046_canonical_user_migration, nullptr},
    Migration{"047_onboarding_persistence", &m047_onboarding_persistence, nullptr},
    Migration{"048_repair_legacy_local_user_identity", &m048_repair_legacy_local_user_identity, nullptr},
    Migration{"049_backfill_onboarding_completed", &m049_backfill_onboarding_completed, nullptr},
    Migration{"050_multi_account_local_identity", &m050_multi_account_local_identity, nullptr},
    Migration{"051_sync_outbox_state_and_profile_storage", &m051_sync_outbox_state_and_profile_storage, nullptr},
    Migration{"052_cleanup_and_sync_tables", &m052_cleanup_and_sync_tables, nullptr},
    Migration{"053_track_profile_claim_history", &m053_track_profile_claim_history, nullptr},
    Migration{"054_cloud_pull_cursors", &m054_cloud_pull_cursors, &run_migration_054_cloud_pull_cursors},
    Migration{"055_coalesce_high_churn_sync_outbox", &m055_coalesce_high_churn_sync_outbox, nullptr},
    Migration{"056_sync_activity_icons", &m056_sync_activity_icons, nullptr},
    Migration{"057_profile_privacy_consent_data", &m057_profile_privacy_consent_data, nullptr},
    Migration{"058_queue_full_sync_repair", &m058_queue_full_sync_repair, nullptr},
    Migration{"059_bill_idle_time_default_on", &m059_bill_idle_time_default_on, nullptr},
    Migration{"060_tombstone_natural_keys", &m060_tombstone_natural_keys, nullptr},
    Migration{"061_idle_threshold_sane_default", &m061_idle_threshold_sane_default, nullptr},
    Migration{"062_create_workbook_notes", &m062_create_workbook_notes, nullptr},
    Migration{"063_v3_local_profile_settings", &m063_v3_local_profile_settings, &run_migration_063_v3_local_profile_settings},
    Migration{"064_autostart_rule_project_id", &m064_autostart_rule_project_id, &run_migration_064_autostart_rule_project_id},
    Migration{"065_app_entries_affinity_index", &m065_app_entries_affinity_index, nullptr},
    Migration{"066_create_tasks_and_plan_blocks", &m066_create_tasks_and_plan_blocks, nullptr},
    Migration{"067_task_schedule", &m067_task_schedule, &run_migration_067_task_schedule},
    Migration{"068_checkin_interval_15", &m068_checkin_interval_15, nullptr},
    Migration{"069_create_clients", &m069_create_clients, &run_migration_069_clients},
    Migration{"070_versioned_keys_never_collide", &m070_versioned_keys_never_collide, nullptr},
    Migration{"071_sync_state_server_cursor", &m071_sync_state_server_cursor, nullptr},
    Migration{"072_sync_outbox_open_entity_index", &m072_sync_outbox_open_entity_index, nullptr},
    Migration{"073_app_entries_owner_start_index", &m073_app_entries_owner_start_index, nullptr},
};
}  // namespace

// The span views a constexpr array with static storage, so it and references to its entries stay
// valid for the whole run. Its length is deduced from the initializer, so a new entry needs no
// count changed. The entries hold function pointers, not SQL: reading the catalog builds no text,
// and the generated texts of 069 and 070 come into being when their function is first called. The
// name in an entry is the key passed to migration_already_applied, so renaming one makes a
// finished migration look new.
std::span<const Migration> migration_catalog() { return kCatalog; }

}  // namespace zendaro::db
