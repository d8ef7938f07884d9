#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

#include "database/active_identity.hpp"
#include "database/sqlite.hpp"
#include "errors/error.hpp"
#include "models/sync_snapshot.hpp"
#include "util/time.hpp"

// What the web side's sync engine reads before it talks to the hosted backend: the push's whole
// snapshot of the owner, and the pull's cursors. Both only read, on a connection the caller holds
// locked.
namespace zendaro::sync_snapshot {

using Clock = std::function<time::Timestamp()>;

// The identity's owner (the trimmed auth user id, else the profile id), its outbox counters and
// every owned row of the twelve synced tables; `generated_at` is read from `now` after the last
// table. The first failure drops everything read before it.
Result<nlohmann::ordered_json> read_snapshot(db::SqliteConnection& connection, const db::ActiveIdentityRow& identity,
                                             const Clock& now);

// The cursors of every entity type of the store, after an identity check the caller ran.
Result<CloudPullState> read_pull_state(db::SqliteConnection& connection, std::string product_user_id,
                                       std::string auth_user_id, const Clock& now);

}  // namespace zendaro::sync_snapshot
