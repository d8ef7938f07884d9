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
#include "util/time.hpp"

namespace zendaro {

// The native half of the push protocol: leases of outbox events, their acknowledgement and
// failure, the queue's counters, and the marks that move a whole account at once. Every use case
// works on the locked profile connection of one owner and takes the command's one instant.
namespace sync_outbox {

inline constexpr std::int64_t kDefaultClaimLimit = 200;
inline constexpr std::int64_t kMaxClaimLimit = 500;
// A failed event with this many counted attempts is dead: never claimed again.
inline constexpr std::int64_t kMaxSyncAttempts = 10;
inline constexpr std::int64_t kSyncingLeaseMinutes = 5;
// Characters, not bytes.
inline constexpr std::size_t kSyncErrorTextLimit = 512;
// The wait after the last attempt, for attempt counts of at most 1, 2, 3, 4, and 5 or more.
inline constexpr std::array<std::int64_t, 5> kRetryBackoffMinutes = {5, 10, 20, 40, 80};

// Followed by the type.
inline constexpr std::string_view kUnsupportedEntityType = "unsupported sync outbox entity type: ";

// ---- pure rules ---------------------------------------------------------------------------

// 1..500; none is 200.
std::int64_t claim_limit(std::optional<std::int64_t> requested);
// Minutes a failed event with this many counted attempts waits after its last attempt.
std::int64_t retry_backoff_minutes(std::int64_t attempt_count);
// The first 512 characters; a character of several bytes counts once, nothing is trimmed.
std::string error_text(std::string_view error);
// The stamp every row a command touches takes: RFC 3339 with "+00:00".
std::string stamp(time::Timestamp now);

// ---- per event ----------------------------------------------------------------------------

// Leases up to `limit` due events in one transaction; the older open events of each leased
// entity are superseded. The events come with their attempt count and error from before.
Result<std::vector<SyncOutboxEvent>> claim_events(db::SqliteConnection& connection, const std::string& owner,
                                                  std::optional<std::int64_t> limit, time::Timestamp now);
// Acknowledges the owner's events in one transaction and marks their rows (a delete's
// tombstone) as equal to the cloud, unless a later change of the row is still open. Unknown and
// foreign ids are skipped; an upsert of an unknown type rolls everything back.
Status mark_sync_outbox_events_synced_for_uid(db::SqliteConnection& connection, const std::string& owner,
                                              const std::vector<std::string>& event_ids, time::Timestamp now);
// Sends the owner's events back to the retry queue, statement by statement.
Status mark_events_failed(db::SqliteConnection& connection, const std::string& owner,
                          const std::vector<std::string>& event_ids, std::string_view error, bool count_attempt,
                          time::Timestamp now);

// The owner's counters in one SELECT; the caller holds the connection's lock.
Result<SyncOutboxState> query_sync_outbox_state(db::SqliteConnection& connection, const std::string& owner);

// ---- the whole account --------------------------------------------------------------------

// Every pending or failed event becomes "syncing", dead and held-back ones included.
Status mark_snapshot_syncing(db::SqliteConnection& connection, const std::string& owner, time::Timestamp now);
// Every row of the owner marked synced and every open event "synced", in one transaction.
Status mark_snapshot_synced(db::SqliteConnection& connection, const std::string& owner, time::Timestamp now);
// Every open event "failed" with its attempt counted, dead ones too.
Status mark_snapshot_failed(db::SqliteConnection& connection, const std::string& owner, std::string_view error,
                            time::Timestamp now);

}  // namespace sync_outbox

}  // namespace zendaro
