#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/sync_outbox_state.hpp"

namespace zendaro {

// Every row the owner has in one synced table, each a JSON object keyed by column name.
struct SyncTableSnapshot {
  std::string entity_type;
  // A JSON array of row objects, in the order of the table's query.
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
};

// What the push engine reads before it uploads: the owner, the outbox counters and every owned
// row of the twelve synced tables.
struct SyncSnapshot {
  std::string local_cache_profile_id;
  std::optional<std::string> auth_user_id;
  std::string local_device_id;
  std::string generated_at;
  SyncOutboxState outbox;
  std::vector<SyncTableSnapshot> tables;
};

// Where the pull of one entity type resumes: the stamp pair, then the server's (xid, seq) pair.
struct CloudPullCursor {
  std::string entity_type;
  std::optional<std::string> last_pulled_at;
  std::optional<std::string> last_pulled_id;
  std::optional<std::string> last_pulled_xid;
  std::optional<std::int64_t> last_pulled_seq;
};

struct CloudPullState {
  std::string product_user_id;
  std::string auth_user_id;
  std::string generated_at;
  std::vector<CloudPullCursor> cursors;
};

// The snapshot moves its rows into the answer: it can be tens of megabytes.
nlohmann::ordered_json snapshot_json(SyncSnapshot&& snapshot);
void to_json(nlohmann::ordered_json& out, const CloudPullCursor& cursor);
void to_json(nlohmann::ordered_json& out, const CloudPullState& state);

}  // namespace zendaro
