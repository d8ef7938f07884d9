#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "models/record_fields.hpp"

namespace zendaro {

// One claimed outbox event as the push engine gets it. The payload stays the trigger's text:
// it only names the change, and the engine reads the row itself.
struct SyncOutboxEvent {
  std::string id;
  std::string entity_type;
  std::string entity_id;
  std::string operation;
  std::optional<std::string> created_at;
  // As it was before the claim.
  std::int64_t attempt_count = 0;
  std::optional<std::string> last_error;
  std::optional<std::string> payload;
};

// Unlike the rows, the event goes out under camelCase keys; read by position from the claim.
using SyncOutboxEventField = Field<SyncOutboxEvent, std::string, std::optional<std::string>, std::int64_t>;
inline constexpr std::array<SyncOutboxEventField, 8> kSyncOutboxEventFields = {{
    {"id", &SyncOutboxEvent::id},
    {"entityType", &SyncOutboxEvent::entity_type},
    {"entityId", &SyncOutboxEvent::entity_id},
    {"operation", &SyncOutboxEvent::operation},
    {"createdAt", &SyncOutboxEvent::created_at},
    {"attemptCount", &SyncOutboxEvent::attempt_count},
    {"lastError", &SyncOutboxEvent::last_error},
    {"payload", &SyncOutboxEvent::payload},
}};
template <>
struct RecordInfo<SyncOutboxEvent> {
  static constexpr std::string_view kName = "SyncOutboxEvent";
  static constexpr const auto& kFields = kSyncOutboxEventFields;
};

}  // namespace zendaro
