/*
 * Gathers what a sync reads from the local store: one function builds the owner's whole snapshot
 * as JSON, the other returns the pull cursors together with the two ids it was given. Both leave
 * at the first failed read, and both take the clock's time only after their reads are done.
 */
#include "services/sync_snapshot.hpp"

#include "repositories/sync_snapshot_repository.hpp"
#include "services/sync_outbox.hpp"

namespace zendaro::sync_snapshot {

namespace repo = sync_snapshot_repository;

Result<nlohmann::ordered_json> read_snapshot(db::SqliteConnection& connection, const db::ActiveIdentityRow& identity,
                                             const Clock& now) {
  SyncSnapshot snapshot;
  snapshot.local_cache_profile_id = std::string(identity.product_user_id());
  snapshot.auth_user_id = identity.auth_user_id;
  snapshot.local_device_id = identity.device_id;
  // This refers into the snapshot, so the snapshot must not be moved from until the last table is
  // read; the move into snapshot_json therefore has to stay the final step.
  const std::string& owner = snapshot.local_cache_profile_id;

  auto outbox = sync_outbox::query_sync_outbox_state(connection, owner);
  if (!outbox) return fail(outbox.error());
  snapshot.outbox = std::move(*outbox);

  snapshot.tables.reserve(repo::kSnapshotQueries.size());
  for (const auto& query : repo::kSnapshotQueries) {
    auto table = repo::table_snapshot(connection, query.entity_type, query.sql, owner);
    if (!table) return fail(table.error());
    snapshot.tables.push_back(std::move(*table));
  }
  snapshot.generated_at = time::format_offset(now());
  return snapshot_json(std::move(snapshot));
}

Result<CloudPullState> read_pull_state(db::SqliteConnection& connection, std::string product_user_id,
                                       std::string auth_user_id, const Clock& now) {
  auto cursors = repo::pull_cursors(connection);
  if (!cursors) return fail(cursors.error());
  return CloudPullState{.product_user_id = std::move(product_user_id),
                        .auth_user_id = std::move(auth_user_id),
                        .generated_at = time::format_offset(now()),
                        .cursors = std::move(*cursors)};
}

}  // namespace zendaro::sync_snapshot
