#pragma once

#include <string>
#include <string_view>

// SQL of the change-capture triggers and of the backlog queueing, in the few forms the
// migrations install. Each migration names which table gets which form; the forms live here
// once so every generation of a trigger is written the same way.
namespace zendaro::db::migrations {

// A synced table as the triggers see it.
struct CapturedTable {
  std::string_view table;
  std::string_view entity;
  // Owner column: `id` for user_profile, else `user_id`.
  std::string_view owner = "user_id";
  // The conflict clock: `updated_at`, or `answered_at` / `accepted_at`.
  std::string_view clock = "updated_at";
  // False where `created_at` is missing or not a text stamp (activity rows hold epoch ms).
  bool text_created_at = true;
  // Rows without an owner exist and are never queued (activity rows).
  bool owner_may_be_null = false;
  // Column sent along with a delete so the cloud finds its copy of the row by natural key.
  std::string_view natural_key = {};
};

// "Now" of every trigger: UTC RFC 3339 with milliseconds, so stamps sort as text with the
// rows' own RFC 3339 clocks.
inline constexpr std::string_view kTriggerNow = "strftime('%Y-%m-%dT%H:%M:%fZ', 'now')";

// One event per distinct clock value (INSERT OR IGNORE on device:entity:id:upsert:stamp).
std::string versioned_insert_trigger(std::string_view name, const CapturedTable& table);
std::string versioned_update_trigger(std::string_view name, const CapturedTable& table);
// One open event per row (device:entity:id:upsert), re-armed by every later change unless a
// push holds it; while one does, the key carries the stamp so the newer edit is not lost.
std::string coalescing_insert_trigger(std::string_view name, const CapturedTable& table);
std::string coalescing_update_trigger(std::string_view name, const CapturedTable& table);
// A tombstone, then a delete event keyed device:entity:id:delete:stamp.
std::string delete_trigger(std::string_view name, const CapturedTable& table);

// Queues every row of `table` matching `where` (over alias r) with the versioned key.
std::string queue_versioned_backlog(const CapturedTable& table, std::string_view where);
// Queues every row of `table` matching `where` (over alias r) as a coalesced upsert, re-arming
// an existing open event of the row.
std::string queue_coalesced_backlog(const CapturedTable& table, std::string_view where);

}  // namespace zendaro::db::migrations
