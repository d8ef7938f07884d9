/*
 * Takes queued changes through their upload: claim_events leases a batch and returns it, and the
 * caller then reports the ids back as synced or failed. The snapshot functions make the same moves
 * for an owner's events as a whole instead of by id. Nothing is kept in memory between calls; the
 * state lives in the database behind the repository functions. Work that must stand or fall
 * together runs in an immediate transaction, while failures are recorded one by one.
 */
#include "services/sync_outbox.hpp"

#include <algorithm>

#include "repositories/sync_outbox_repository.hpp"
#include "util/text.hpp"

namespace zendaro::sync_outbox {

namespace repo = sync_outbox_repository;

// An absent limit takes the default. A given one is forced into range, so 0 or -3 claims one
// event.
std::int64_t claim_limit(std::optional<std::int64_t> requested) {
  if (!requested) return kDefaultClaimLimit;
  return std::clamp<std::int64_t>(*requested, 1, kMaxClaimLimit);
}

// Attempts count from 1 while the table counts from 0: attempt 2 reads index 1. A count of 0 or
// less uses the first entry, and counts beyond the table keep using the last.
std::int64_t retry_backoff_minutes(std::int64_t attempt_count) {
  const std::int64_t last = static_cast<std::int64_t>(kRetryBackoffMinutes.size());
  const std::int64_t index = std::clamp<std::int64_t>(attempt_count, 1, last) - 1;
  return kRetryBackoffMinutes[static_cast<std::size_t>(index)];
}

std::string error_text(std::string_view error) { return std::string(text::prefix_chars(error, kSyncErrorTextLimit)); }

std::string stamp(time::Timestamp now) { return time::format_offset(now); }

Result<std::vector<SyncOutboxEvent>> claim_events(db::SqliteConnection& connection, const std::string& owner,
                                                  std::optional<std::int64_t> limit, time::Timestamp now) {
  repo::ClaimRules rules{.limit = claim_limit(limit),
                         .now = stamp(now),
                         .max_attempts = kMaxSyncAttempts,
                         .lease_minutes = kSyncingLeaseMinutes};
  // Slot 0 holds the wait after one attempt, slot 1 the wait after two, and so on, hence the added
  // 1.
  for (std::size_t i = 0; i < rules.backoff_minutes.size(); ++i)
    rules.backoff_minutes[i] = retry_backoff_minutes(static_cast<std::int64_t>(i) + 1);

  // Immediate takes SQLite's write lock at the start. Two claimers therefore cannot both select
  // the same event before either has leased it.
  auto transaction = db::Transaction::begin(connection, db::TransactionMode::Immediate);
  if (!transaction) return fail(transaction.error());
  auto chosen = repo::query_claimable_sync_outbox_events(connection, owner, rules);
  if (!chosen) return fail(chosen.error());
  for (const auto& event : *chosen) {
    if (auto done = repo::supersede_older(connection, owner, event, rules.now, rules.lease_minutes); !done)
      return fail(done.error());
    if (auto done = repo::lease(connection, owner, event.id, rules.now); !done) return fail(done.error());
  }
  if (auto done = transaction->commit(); !done) return fail(done.error());
  // Handed out only after the commit, so the caller does not upload events whose lease was not
  // stored. The events hold the values read before the lease.
  return std::move(*chosen);
}

// The ids form one batch: an unsupported entity type or a storage error returns before the commit,
// so ids handled earlier in the call are not committed either.
Status mark_sync_outbox_events_synced_for_uid(db::SqliteConnection& connection, const std::string& owner,
                                              const std::vector<std::string>& event_ids, time::Timestamp now) {
  if (event_ids.empty()) return {};
  const std::string at = stamp(now);
  auto transaction = db::Transaction::begin(connection, db::TransactionMode::Immediate);
  if (!transaction) return fail(transaction.error());
  for (const auto& id : event_ids) {
    auto target = repo::find_target(connection, owner, id);
    if (!target) return fail(target.error());
    // An id without a target is passed over and the rest of the batch goes on.
    if (!*target) continue;
    // Asks about open events for the same target other than this one, which would otherwise always
    // find itself.
    auto later = repo::has_other_open_event(connection, owner, **target, id);
    if (!later) return fail(later.error());
    // A delete settles its tombstone whether or not another event is open; only the other
    // operations depend on that answer.
    if ((*target)->operation == "delete") {
      if (auto done = repo::mark_tombstone_synced(connection, owner, **target); !done) return fail(done.error());
    } else if (!*later) {
      // A row with a later change still open keeps `synced` 0: that change is on its way.
      if (!repo::is_synced_entity_type((*target)->entity_type))
        return refuse(std::string(kUnsupportedEntityType) + (*target)->entity_type);
      if (auto done = repo::mark_entity_row_synced(connection, owner, **target); !done) return fail(done.error());
    }
    // The event is closed even when its row was left unsynced, because the later event will settle
    // the row.
    if (auto done = repo::mark_event_synced(connection, owner, id, at); !done) return fail(done.error());
  }
  return transaction->commit();
}

// With count_attempt false the failure adds 0 to the attempts, so the error is recorded without
// using up a retry. A storage error stops the loop, leaving the ids after it unmarked.
Status mark_events_failed(db::SqliteConnection& connection, const std::string& owner,
                          const std::vector<std::string>& event_ids, std::string_view error, bool count_attempt,
                          time::Timestamp now) {
  if (event_ids.empty()) return {};
  const std::string at = stamp(now);
  const std::string cut = error_text(error);
  // No transaction: each failure stands by itself, and a storage error keeps the ones before it.
  for (const auto& id : event_ids)
    if (auto done = repo::mark_event_failed(connection, owner, id, count_attempt ? 1 : 0, at, cut); !done)
      return done;
  return {};
}

Result<SyncOutboxState> query_sync_outbox_state(db::SqliteConnection& connection, const std::string& owner) {
  auto counted = repo::count_events(connection, owner, kMaxSyncAttempts);
  if (!counted) return fail(counted.error());
  SyncOutboxState state = std::move(*counted);
  // The SELECT counts every pending event; the deferred ones are reported apart.
  state.pending_count = std::max<std::int64_t>(0, state.pending_count - state.deferred_count);
  // With 5 pending events of which 2 are deferred, this reports 3 pending and 2 deferred. The
  // floor of 0 keeps the count from going negative.
  return state;
}

Status mark_snapshot_syncing(db::SqliteConnection& connection, const std::string& owner, time::Timestamp now) {
  return repo::mark_all_syncing(connection, owner, stamp(now));
}

Status mark_snapshot_synced(db::SqliteConnection& connection, const std::string& owner, time::Timestamp now) {
  const std::string at = stamp(now);
  // Rows and events change together. If only the first step were stored, rows would read as synced
  // while their events were still open for upload.
  auto transaction = db::Transaction::begin(connection, db::TransactionMode::Immediate);
  if (!transaction) return fail(transaction.error());
  // `updated_at` stays as it is, so the change-capture triggers queue nothing.
  if (auto done = repo::mark_all_rows_synced(connection, owner); !done) return done;
  if (auto done = repo::mark_all_open_synced(connection, owner, at); !done) return done;
  return transaction->commit();
}

// Uses the same shortened error text as mark_events_failed, but addresses the owner's open events
// without a list of ids.
Status mark_snapshot_failed(db::SqliteConnection& connection, const std::string& owner, std::string_view error,
                            time::Timestamp now) {
  return repo::mark_all_open_failed(connection, owner, stamp(now), error_text(error));
}

}  // namespace zendaro::sync_outbox
