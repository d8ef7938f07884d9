#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace zendaro {

// The server's place in a table's pull: its transaction id (a decimal xid8, kept as text) and
// its sequence number.
struct ServerCursor {
  std::string xid;
  std::int64_t seq = 0;
  bool operator==(const ServerCursor&) const = default;
};

// Where a pull of one entity type stands after a batch.
struct CloudCursor {
  std::optional<std::string> updated_at;
  std::optional<std::string> id;
  std::optional<ServerCursor> server;
};

// What one batch did; applied + skipped = the rows, deleted is part of applied.
struct CloudApplyResult {
  std::string entity_type;
  std::uint64_t applied_count = 0;
  std::uint64_t skipped_count = 0;
  std::uint64_t deleted_count = 0;
  CloudCursor cursor;
};

inline void to_json(nlohmann::ordered_json& out, const CloudApplyResult& result) {
  const auto text = [](const std::optional<std::string>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
  };
  out = nlohmann::ordered_json::object();
  out["entity_type"] = result.entity_type;
  out["applied_count"] = result.applied_count;
  out["skipped_count"] = result.skipped_count;
  out["deleted_count"] = result.deleted_count;
  out["cursor_updated_at"] = text(result.cursor.updated_at);
  out["cursor_id"] = text(result.cursor.id);
  const auto& server = result.cursor.server;
  out["cursor_xid"] = server ? nlohmann::ordered_json(server->xid) : nlohmann::ordered_json(nullptr);
  out["cursor_seq"] = server ? nlohmann::ordered_json(server->seq) : nlohmann::ordered_json(nullptr);
}

}  // namespace zendaro
