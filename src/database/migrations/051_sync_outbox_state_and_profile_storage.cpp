#include <string>

#include "database/migrations/captured_tables.hpp"
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

namespace {
constexpr std::string_view kTables = R"sql(
-- Device ids key this installation in the cloud, so they take the UUID form.
UPDATE canonical_identity SET
    device_id = lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' ||
                substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (abs(random()) % 4), 1) ||
                substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6))),
    updated_at = datetime('now')
WHERE device_id NOT GLOB '????????-????-????-????-????????????';

-- Outbound change events, written by the triggers below in the transaction of the change.
CREATE TABLE IF NOT EXISTS sync_outbox (
    id TEXT PRIMARY KEY,
    local_profile_id TEXT NOT NULL,
    device_id TEXT NOT NULL,
    entity_type TEXT NOT NULL,
    entity_id TEXT NOT NULL,
    operation TEXT NOT NULL CHECK (operation IN ('upsert', 'delete')),
    payload_json TEXT NOT NULL,
    idempotency_key TEXT NOT NULL UNIQUE,
    -- Comparisons rather than IN: an IN list of 3+ constants builds an ephemeral b-tree each
    -- time the check runs, and this one runs on every save of a running session.
    status TEXT NOT NULL DEFAULT 'pending'
        CHECK (status = 'pending' OR status = 'syncing' OR status = 'synced' OR status = 'failed'),
    attempt_count INTEGER NOT NULL DEFAULT 0,
    last_attempt_at TEXT,
    last_error TEXT,
    created_at TEXT NOT NULL,
    synced_at TEXT,
    FOREIGN KEY (local_profile_id) REFERENCES user_profile(id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_sync_outbox_profile_status ON sync_outbox(local_profile_id, status, created_at);
CREATE INDEX IF NOT EXISTS idx_sync_outbox_entity ON sync_outbox(entity_type, entity_id);

-- Pull cursors, one per entity type.
CREATE TABLE IF NOT EXISTS sync_state (
    entity_type TEXT PRIMARY KEY,
    last_pulled_at TEXT,
    updated_at TEXT NOT NULL
);
)sql";

std::string build() {
  using namespace captured;
  std::string text(kTables);
  text += "\n-- Every change to a synced row queues an upsert event, one per distinct clock value.\n";
  const std::pair<const CapturedTable*, std::string_view> tables[] = {
      {&kProfile, "user_profile"},     {&kOnboardingResponse, "onboarding_response"},
      {&kPrivacyConsent, "privacy_consent"}, {&kAppCategory, "app_category"},
      {&kFocusTemplate, "focus_templates"},  {&kAutostartRule, "autostart"},
      {&kProject, "projects"},         {&kTimeEntry, "time_entries"},
      {&kAppEntry, "app_entries"},
  };
  for (const auto& [table, stem] : tables) {
    text += versioned_insert_trigger("sync_outbox_" + std::string(stem) + "_insert", *table);
    text += versioned_update_trigger("sync_outbox_" + std::string(stem) + "_update", *table);
  }
  text += "\n-- What changed before the triggers existed and is not confirmed by the cloud.\n";
  for (const auto& [table, stem] : tables) text += queue_versioned_backlog(*table, "COALESCE(r.synced, 0) = 0");
  return text;
}
}  // namespace

std::string_view m051_sync_outbox_state_and_profile_storage() {
  static const std::string text = build();
  return text;
}

}  // namespace zendaro::db::migrations
