/*
 * Describes the synced tables once, as constants that the trigger generators turn into SQL. A
 * description gives the table, its entity name in the outbox and, where needed, its owner column,
 * clock and natural key. Migrations pass these constants on at run time, so editing one also
 * changes the text of the migrations that already use it.
 */
#pragma once

#include "database/migrations/change_capture_sql.hpp"

// The synced tables as the change-capture triggers see them.
namespace zendaro::db::migrations::captured {

// A profile row is its own owner, so its id is what gets matched against
// canonical_identity.profile_id.
inline constexpr CapturedTable kProfile{.table = "user_profile", .entity = "profile", .owner = "id"};
// With answered_at as the clock, the upsert payload holds id and answered_at but no sync_version,
// and created_at is not read as a fallback stamp.
inline constexpr CapturedTable kOnboardingResponse{.table = "onboarding_responses_local",
                                                   .entity = "onboarding_response",
                                                   .clock = "answered_at",
                                                   .text_created_at = false};
inline constexpr CapturedTable kPrivacyConsent{.table = "privacy_consents_local",
                                               .entity = "privacy_consent",
                                               .clock = "accepted_at",
                                               .text_created_at = false};
inline constexpr CapturedTable kAppCategory{.table = "app_category_map", .entity = "app_category",
                                            .natural_key = "app_name"};
inline constexpr CapturedTable kFocusTemplate{.table = "focus_templates", .entity = "focus_template"};
inline constexpr CapturedTable kAutostartRule{.table = "autostart_rules", .entity = "autostart_rule"};
inline constexpr CapturedTable kProject{.table = "projects", .entity = "project"};
inline constexpr CapturedTable kTimeEntry{.table = "time_entries", .entity = "time_entry"};
inline constexpr CapturedTable kAppEntry{.table = "app_entries", .entity = "app_entry"};
// The owner may be NULL here, so insert and delete triggers get a WHEN that skips ownerless rows.
inline constexpr CapturedTable kActivityEntry{.table = "activity_entries",
                                              .entity = "activity_entry",
                                              .text_created_at = false,
                                              .owner_may_be_null = true,
                                              .natural_key = "time_entry_id"};
inline constexpr CapturedTable kAppIcon{.table = "app_icons", .entity = "app_icon", .natural_key = "app_name"};
inline constexpr CapturedTable kClient{.table = "clients", .entity = "client"};

// The same tables before their delete payloads carried the natural key.
inline constexpr CapturedTable without_natural_key(CapturedTable table) {
  // The parameter is a copy, so the shared constant keeps its key. An empty key makes
  // delete_payload emit just id, deleted and deleted_at.
  table.natural_key = {};
  return table;
}

}  // namespace zendaro::db::migrations::captured
