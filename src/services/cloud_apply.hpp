#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "database/profile_store.hpp"
#include "database/sqlite.hpp"
#include "errors/error.hpp"
#include "models/cloud_apply_result.hpp"
#include "util/time.hpp"

// The cloud pull's apply: hosted rows of one entity type merged into the profile store by last
// writer wins, in one transaction, with the echo of its own writes settled and the cursor moved.
namespace zendaro::cloud_apply {

inline constexpr std::string_view kNotLinked = "local profile is not linked to a Supabase account";
inline constexpr std::string_view kAuthMismatch = "active local auth user does not match pull request: expected {}, got {}";
inline constexpr std::string_view kProductMismatch =
    "active product user does not match Supabase account: expected {}, got {}";
inline constexpr std::string_view kRowNotObject = "cloud sync row must be a JSON object";
inline constexpr std::string_view kOwnerMismatch = "cloud sync row owner mismatch for `{}`: expected {}, got {}";
inline constexpr std::string_view kUnsupportedType = "unsupported cloud sync entity type: {}";
inline constexpr std::string_view kRowXidNotDigits = "cloud sync row field `server_xid` must be decimal digits, got {}";
inline constexpr std::string_view kCursorXidNotDigits = "cloud sync cursor `cursorXid` must be decimal digits, got {}";
inline constexpr std::string_view kCursorHalfGiven = "cloud sync cursor needs both `cursorXid` and `cursorSeq`";

inline constexpr std::string_view kSkipOlderLine = "[SYNC_PULL] Skipping older remote {}:{}; local {} row is newer ({} > {})";
inline constexpr std::string_view kSkipDeletedLine = "[SYNC_PULL] Skipping remote {}:{}; deleted here at {}";
// A segment or activity row whose time entry is not here yet: the time entry's id, the table, the row's id.
inline constexpr std::string_view kWaitingLine = "[SYNC_PULL] Waiting for time entry {} of {}:{}";
inline constexpr std::string_view kGaveUpWaitingLine = "[SYNC_PULL] Gave up waiting for time entry {} of {}:{}";
// Pulls in a row (about 15 minutes of the 45 s loop) that a waiting row may hold the server pair.
inline constexpr std::int64_t kMaxPullWaits = 20;

// One call's rows and the cursor the fetch started from.
struct BatchRequest {
  std::string_view entity_type;
  // A JSON array; it must outlive the call.
  const nlohmann::json& rows;
  CloudCursor cursor;
};

// The pair a pull started from: both or neither, the id as decimal digits (an unsigned 64-bit
// number). Checked before the store is touched.
Result<std::optional<ServerCursor>> read_server_cursor(const std::optional<std::string>& xid,
                                                       const std::optional<std::int64_t>& seq);

// The product user id when the active profile is linked to exactly this hosted account; run
// before the profile connection is locked.
Result<std::string> ensure_matching_identity(db::ProfileStore& store, std::string_view auth_user_id);

// The whole batch in one deferred transaction on a connection the caller holds locked: nothing
// of a failed batch remains.
Result<CloudApplyResult> apply_cloud_sync_batch(db::SqliteConnection& connection, const std::string& owner,
                                                const BatchRequest& request, time::Timestamp now);
// The batch inside a transaction the caller opened.
Result<CloudApplyResult> apply_cloud_sync_batch_for_uid(db::SqliteConnection& connection, const std::string& owner,
                                                        const BatchRequest& request, time::Timestamp now);
// One row by its entity type's mapping: applied (the store changed) or skipped; a row whose time
// entry is not here is skipped.
Result<bool> apply_cloud_row(db::SqliteConnection& connection, const std::string& owner, std::string_view entity_type,
                             const nlohmann::json& row, time::Timestamp now);

}  // namespace zendaro::cloud_apply
