/*
 * Turns the sync snapshot and the cloud pull state into ordered JSON, whose keys appear in the
 * order they are assigned. The snapshot is consumed and its row arrays are moved into the answer,
 * while the pull state and its cursors are only read and copied. Optionals that pass through the
 * local helper become null when absent, so their keys are still written.
 */
#include "models/sync_snapshot.hpp"

namespace zendaro {

using nlohmann::ordered_json;

namespace {

template <class T>
ordered_json optional_json(const std::optional<T>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

}  // namespace

ordered_json snapshot_json(SyncSnapshot&& snapshot) {
  ordered_json out = ordered_json::object();
  out["localCacheProfileId"] = std::move(snapshot.local_cache_profile_id);
  out["auth_user_id"] = optional_json(snapshot.auth_user_id);
  out["localDeviceId"] = std::move(snapshot.local_device_id);
  out["generated_at"] = std::move(snapshot.generated_at);
  out["outbox"] = record_fields::to_object(snapshot.outbox);
  ordered_json tables = ordered_json::array();
  // Reserving goes through the underlying vector, as the JSON value itself offers no reserve.
  tables.get_ref<ordered_json::array_t&>().reserve(snapshot.tables.size());
  for (auto& table : snapshot.tables) {
    ordered_json item = ordered_json::object();
    item["entity_type"] = std::move(table.entity_type);
    item["rows"] = std::move(table.rows);
    tables.push_back(std::move(item));
  }
  out["tables"] = std::move(tables);
  return out;
}

void to_json(ordered_json& out, const CloudPullCursor& cursor) {
  out = ordered_json::object();
  out["entity_type"] = cursor.entity_type;
  out["last_pulled_at"] = optional_json(cursor.last_pulled_at);
  out["last_pulled_id"] = optional_json(cursor.last_pulled_id);
  out["last_pulled_xid"] = optional_json(cursor.last_pulled_xid);
  out["last_pulled_seq"] = optional_json(cursor.last_pulled_seq);
}

void to_json(ordered_json& out, const CloudPullState& state) {
  out = ordered_json::object();
  out["productUserId"] = state.product_user_id;
  out["auth_user_id"] = state.auth_user_id;
  out["generated_at"] = state.generated_at;
  ordered_json cursors = ordered_json::array();
  // Each push_back converts its cursor through the to_json overload above, found by
  // argument-dependent lookup.
  for (const auto& cursor : state.cursors) cursors.push_back(cursor);
  out["cursors"] = std::move(cursors);
}

}  // namespace zendaro
