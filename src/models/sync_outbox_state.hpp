#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "models/record_fields.hpp"

namespace zendaro {

// The outbox counters of one owner, for the status command and the local sync snapshot.
struct SyncOutboxState {
  // "pending" events that are not held back.
  std::int64_t pending_count = 0;
  // "pending" events held back behind their running session.
  std::int64_t deferred_count = 0;
  // "failed" events that will be retried.
  std::int64_t failed_count = 0;
  // "failed" events past the attempt cap.
  std::int64_t dead_count = 0;
  // The smallest `created_at` of every "pending" event, deferred ones included.
  std::optional<std::string> oldest_pending_at;
};

// snake_case keys, as the snapshot embeds them. A stamp that is not text reads as none.
using SyncOutboxStateField = Field<SyncOutboxState, std::int64_t, std::optional<std::string>>;
inline constexpr std::array<SyncOutboxStateField, 5> kSyncOutboxStateFields = {{
    {"pending_count", &SyncOutboxState::pending_count},
    {"deferred_count", &SyncOutboxState::deferred_count},
    {"failed_count", &SyncOutboxState::failed_count},
    {"dead_count", &SyncOutboxState::dead_count},
    {"oldest_pending_at", &SyncOutboxState::oldest_pending_at, kLenient},
}};
template <>
struct RecordInfo<SyncOutboxState> {
  static constexpr std::string_view kName = "SyncOutboxState";
  static constexpr const auto& kFields = kSyncOutboxStateFields;
};

}  // namespace zendaro
