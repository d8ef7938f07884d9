/*
 * Builds the SQL that sends the rows of eleven synced tables again for linked profiles, in two
 * passes over the same list: first clear the synced flag, then queue the rows.
 */
#include <string>

#include "database/migrations/captured_tables.hpp"
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

namespace {
// Owners whose profile is linked to an account.
constexpr std::string_view kLinkedOwners =
    "(SELECT profile_id FROM canonical_identity WHERE auth_user_id IS NOT NULL AND trim(auth_user_id) <> '')";

std::string build() {
  using namespace captured;
  std::string text =
      "\n-- Earlier builds could mark rows synced that never reached the cloud. For linked profiles,\n"
      "-- every synced row is sent once more: marked unsynced (the clock stays, so no trigger fires)\n"
      "-- and queued as one coalesced upsert per row.\n";
  const CapturedTable* tables[] = {&kProfile,     &kOnboardingResponse, &kPrivacyConsent, &kAppCategory,
                                   &kFocusTemplate, &kAutostartRule,   &kProject,        &kTimeEntry,
                                   &kAppEntry,    &kActivityEntry,      &kAppIcon};
  for (const auto* table : tables) {
    // A row with a NULL owner matches no IN list and keeps its flag.
    text += "UPDATE " + std::string(table->table) + " SET synced = 0 WHERE " + std::string(table->owner) + " IN " +
            std::string(kLinkedOwners) + ";\n";
  }
  for (const auto* table : tables) {
    // This must test the same link condition as kLinkedOwners; if they differed, rows could be
    // marked unsynced without being queued, or the reverse.
    text += queue_coalesced_backlog(*table, "ci.auth_user_id IS NOT NULL AND trim(ci.auth_user_id) <> ''");
  }
  return text;
}
}  // namespace

std::string_view m058_queue_full_sync_repair() {
  static const std::string text = build();
  return text;
}

}  // namespace zendaro::db::migrations
