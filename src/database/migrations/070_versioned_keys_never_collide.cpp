/*
 * Recreates the insert and update triggers of six versioned tables from the current generator.
 * build() walks the table list once, and a static string keeps the result for later calls.
 */
#include <string>
#include <utility>

#include "database/migrations/captured_tables.hpp"
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

namespace {
std::string build() {
  using namespace captured;
  std::string text =
      "\n-- A versioned row set to a clock value that already has an event queues nothing instead of\n"
      "-- failing its write on the taken key.\n";
  const std::pair<const CapturedTable*, std::string_view> tables[] = {
      {&kProfile, "user_profile"},          {&kOnboardingResponse, "onboarding_response"},
      {&kPrivacyConsent, "privacy_consent"}, {&kAppCategory, "app_category"},
      {&kFocusTemplate, "focus_templates"},  {&kAutostartRule, "autostart"},
  };
  for (const auto& [table, stem] : tables) {
    // The stem must match the name of a trigger already installed, since the generated DROP works
    // by name: autostart_rules uses sync_outbox_autostart_insert. Under another stem the old
    // trigger would keep firing beside the new one.
    text += versioned_insert_trigger("sync_outbox_" + std::string(stem) + "_insert", *table);
    text += versioned_update_trigger("sync_outbox_" + std::string(stem) + "_update", *table);
  }
  return text;
}
}  // namespace

std::string_view m070_versioned_keys_never_collide() {
  static const std::string text = build();
  return text;
}

}  // namespace zendaro::db::migrations
