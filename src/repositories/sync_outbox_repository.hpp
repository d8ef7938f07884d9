#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/sqlite.hpp"
#include "errors/error.hpp"
#include "models/sync_outbox_event.hpp"
#include "models/sync_outbox_state.hpp"

namespace zendaro {

// All SQL of the sync outbox protocol: `sync_outbox`, the tombstones, and the `synced` flag of
// the synced tables. Every statement is of one owner; nothing of another owner is read or
// written. Stamps are bound as the caller's text, and ages are measured from that same stamp.
namespace sync_outbox_repository {

// What the claim's tests need besides the owner: how many, the instant, and the rules' numbers.
struct ClaimRules {
  std::int64_t limit = 0;
  std::string now;
  std::int64_t max_attempts = 0;
  std::int64_t lease_minutes = 0;
  // The back-off after attempt counts of at most 1, 2, 3, 4, and 5 or more.
  std::array<std::int64_t, 5> backoff_minutes{};
};

// The owner's claimable events that are not held back and are the newest open event of their
// entity, failed first, then pending, then syncing, each oldest first; at most `limit`.
Result<std::vector<SyncOutboxEvent>> query_claimable_sync_outbox_events(db::SqliteConnection& connection,
                                                                        std::string_view owner,
                                                                        const ClaimRules& rules);
// The claim's SELECT and its supersede UPDATE, for the benchmark's query plans.
const std::string& claim_statement();
const std::string& supersede_statement();

// The open events of the event's entity older than it, other than a fresh lease, become
// "synced" at `now`.
Status supersede_older(db::SqliteConnection& connection, std::string_view owner, const SyncOutboxEvent& event,
                       std::string_view now, std::int64_t lease_minutes);
// The event, while still open, becomes a lease stamped `now`.
Status lease(db::SqliteConnection& connection, std::string_view owner, std::string_view id, std::string_view now);

// The entity an event names.
struct EventTarget {
  std::string entity_type;
  std::string entity_id;
  std::string operation;
};
Result<std::optional<EventTarget>> find_target(db::SqliteConnection& connection, std::string_view owner,
                                               std::string_view id);
// Whether the entity has an open event other than `id` (dead ones count).
Result<bool> has_other_open_event(db::SqliteConnection& connection, std::string_view owner, const EventTarget& target,
                                  std::string_view id);
Status mark_tombstone_synced(db::SqliteConnection& connection, std::string_view owner, const EventTarget& target);
// Whether the entity type is one of the synced tables the acknowledgement may mark.
bool is_synced_entity_type(std::string_view entity_type);
// `synced` = 1 on the entity's row, found by its table's row key; a type outside the fixed list
// is an Internal error (callers check is_synced_entity_type first).
Status mark_entity_row_synced(db::SqliteConnection& connection, std::string_view owner, const EventTarget& target);
// "synced" at `now`, whatever the status was.
Status mark_event_synced(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                         std::string_view now);
// "failed" at `now` with the error text, the count raised by `attempt_step` (0 or 1).
Status mark_event_failed(db::SqliteConnection& connection, std::string_view owner, std::string_view id,
                         std::int64_t attempt_step, std::string_view now, std::string_view error);

// The owner's counters in one SELECT; pending_count here still includes the deferred events.
Result<SyncOutboxState> count_events(db::SqliteConnection& connection, std::string_view owner,
                                     std::int64_t max_attempts);

// The whole account at once.
// Every "pending" or "failed" event becomes "syncing" at `now`, dead ones included.
Status mark_all_syncing(db::SqliteConnection& connection, std::string_view owner, std::string_view now);
// `synced` = 1 on the owner's profile row and on every row of the owner in the other synced
// tables, in the fixed order.
Status mark_all_rows_synced(db::SqliteConnection& connection, std::string_view owner);
// Every open event becomes "synced" at `now`.
Status mark_all_open_synced(db::SqliteConnection& connection, std::string_view owner, std::string_view now);
// Every open event becomes "failed" at `now` with the error text, its attempt always counted.
Status mark_all_open_failed(db::SqliteConnection& connection, std::string_view owner, std::string_view now,
                            std::string_view error);

}  // namespace sync_outbox_repository

}  // namespace zendaro
