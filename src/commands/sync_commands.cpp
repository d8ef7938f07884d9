/*
 * Exposes the sync outbox, the account snapshot and the cloud pull as registry commands. A parser
 * reads the arguments, then a front function passes the work to on_blocking_pool under a label,
 * and the store work happens there. The outbox and snapshot-mark bodies go through on_owner, which
 * supplies connection, owner and time. Applying a batch, reading the snapshot and reading the pull
 * state instead fetch the ProfileStore and settle the identity themselves before they take the
 * connection. Closures for the pool own copies of their inputs or a share in them.
 */
#include "commands/sync_commands.hpp"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/local_store_frame.hpp"
#include "services/cloud_apply.hpp"
#include "services/local_identity.hpp"
#include "services/sync_outbox.hpp"
#include "services/sync_snapshot.hpp"

namespace zendaro {

namespace {

using EventIds = std::vector<std::string>;

// Each command run on the pool has its own label, so the label alone tells whose work it is. A new
// command should get a new one.
constexpr std::string_view kClaimLabel = "sync outbox claim";
constexpr std::string_view kMarkSyncedLabel = "sync outbox event mark";
constexpr std::string_view kMarkFailedLabel = "sync outbox event failure mark";
constexpr std::string_view kStatusLabel = "sync outbox status";
constexpr std::string_view kSnapshotSyncingLabel = "sync snapshot syncing mark";
constexpr std::string_view kSnapshotSyncedLabel = "sync snapshot mark";
constexpr std::string_view kSnapshotFailedLabel = "sync snapshot failure mark";
constexpr std::string_view kApplyLabel = "cloud sync apply";
constexpr std::string_view kSyncSnapshotLabel = "sync snapshot";
constexpr std::string_view kPullStateLabel = "cloud pull state";

// The bodies: the owner is the active product user id (these commands take no userId), held on
// the locked profile connection, with the command's one instant.
template <class F>
Outcome on_owner(CommandContext& context, F&& work) {
  return answer(on_owner_connection(context, std::nullopt,
                                    [&](db::SqliteConnection& connection, const std::string& owner) {
                                      // The time is read in the callback, when the connection is
                                      // already held, so a wait for the lock does not make it
                                      // stale.
                                      return work(connection, owner, command_now(context));
                                    }),
                store_error_text);
}

// An absent limit is passed on empty, which leaves that case to claim_events.
Outcome claim_sync_outbox_events_blocking(CommandContext& context, std::optional<std::int64_t> limit) {
  return on_owner(context, [&](db::SqliteConnection& connection, const std::string& owner, time::Timestamp now) {
    return sync_outbox::claim_events(connection, owner, limit, now);
  });
}

Outcome mark_sync_outbox_events_synced_blocking(CommandContext& context, const EventIds& event_ids) {
  return on_owner(context, [&](db::SqliteConnection& connection, const std::string& owner, time::Timestamp now) {
    return sync_outbox::mark_sync_outbox_events_synced_for_uid(connection, owner, event_ids, now);
  });
}

Outcome mark_sync_outbox_events_failed_blocking(CommandContext& context, const EventIds& event_ids,
                                                const std::string& error, bool count_attempt) {
  // The reference captures are sound because the work finishes within this call, while the pool
  // closure that owns the ids and the error text is still alive.
  return on_owner(context, [&](db::SqliteConnection& connection, const std::string& owner, time::Timestamp now) {
    return sync_outbox::mark_events_failed(connection, owner, event_ids, error, count_attempt, now);
  });
}

Outcome get_sync_outbox_status_blocking(CommandContext& context) {
  // on_owner passes an instant to whatever work it runs, so the parameter must be there even
  // though this query has no use for it.
  return on_owner(context, [&](db::SqliteConnection& connection, const std::string& owner, time::Timestamp) {
    return sync_outbox::query_sync_outbox_state(connection, owner);
  });
}

// Unlike the outbox marks, the three snapshot marks take no event ids: the owner is the only key,
// so a mark concerns the account as a whole and not single events.
Outcome mark_sync_snapshot_syncing_blocking(CommandContext& context) {
  return on_owner(context, [&](db::SqliteConnection& connection, const std::string& owner, time::Timestamp now) {
    return sync_outbox::mark_snapshot_syncing(connection, owner, now);
  });
}

Outcome mark_sync_snapshot_synced_blocking(CommandContext& context) {
  return on_owner(context, [&](db::SqliteConnection& connection, const std::string& owner, time::Timestamp now) {
    return sync_outbox::mark_snapshot_synced(connection, owner, now);
  });
}

Outcome mark_sync_snapshot_failed_blocking(CommandContext& context, const std::string& error) {
  return on_owner(context, [&](db::SqliteConnection& connection, const std::string& owner, time::Timestamp now) {
    return sync_outbox::mark_snapshot_failed(connection, owner, error, now);
  });
}

// The commands: each runs its body on the blocking pool and waits for it.
Outcome claim_sync_outbox_events(CommandContext& context, std::optional<std::int64_t> limit) {
  // The lambda is mutable because the body takes a non-const CommandContext, and a captured copy
  // would otherwise be const and could not be passed to it. The other front functions here that
  // call a separate body need it for the same reason.
  return on_blocking_pool(context, kClaimLabel,
                          [context, limit]() mutable { return claim_sync_outbox_events_blocking(context, limit); });
}

Outcome mark_sync_outbox_events_synced(CommandContext& context, const EventIds& event_ids) {
  // The ids are copied into the closure, since the reference parameter belongs to the caller.
  return on_blocking_pool(context, kMarkSyncedLabel, [context, event_ids]() mutable {
    return mark_sync_outbox_events_synced_blocking(context, event_ids);
  });
}

Outcome mark_sync_outbox_events_failed(CommandContext& context, const EventIds& event_ids, const std::string& error,
                                       bool count_attempt) {
  return on_blocking_pool(context, kMarkFailedLabel, [context, event_ids, error, count_attempt]() mutable {
    return mark_sync_outbox_events_failed_blocking(context, event_ids, error, count_attempt);
  });
}

Outcome get_sync_outbox_status(CommandContext& context) {
  return on_blocking_pool(context, kStatusLabel,
                          [context]() mutable { return get_sync_outbox_status_blocking(context); });
}

Outcome mark_sync_snapshot_syncing(CommandContext& context) {
  return on_blocking_pool(context, kSnapshotSyncingLabel,
                          [context]() mutable { return mark_sync_snapshot_syncing_blocking(context); });
}

Outcome mark_sync_snapshot_synced(CommandContext& context) {
  return on_blocking_pool(context, kSnapshotSyncedLabel,
                          [context]() mutable { return mark_sync_snapshot_synced_blocking(context); });
}

Outcome mark_sync_snapshot_failed(CommandContext& context, const std::string& error) {
  return on_blocking_pool(context, kSnapshotFailedLabel,
                          [context, error]() mutable { return mark_sync_snapshot_failed_blocking(context, error); });
}

// The arguments of one cloud batch, built by the parser and then shared as const, so nothing
// changes them once the body exists. The cursor has two halves: the update time and id are passed
// on as they were read, while xid and seq go through read_server_cursor first.
struct ApplyArgs {
  std::string auth_user_id;
  std::string entity_type;
  nlohmann::json rows;
  std::optional<std::string> cursor_updated_at;
  std::optional<std::string> cursor_id;
  std::optional<std::string> cursor_xid;
  std::optional<std::int64_t> cursor_seq;
};

// The pair is checked, then the identity, both before the profile connection is locked; the
// batch holds the lock from its BEGIN to its COMMIT. The rows are shared, not copied, on their
// way to the blocking pool: they are all pages of one type.
Outcome apply_cloud_sync_batch(CommandContext& context, std::shared_ptr<const ApplyArgs> args) {
  // The return type is spelled out because the returns differ in type, an unexpected error text in
  // one place and an answer in another, and the compiler could not deduce a common one. Copying
  // args copies only the shared pointer, not the rows.
  return on_blocking_pool(context, kApplyLabel, [context, args]() -> Outcome {
    // xid and seq are judged together. If the pair is rejected, the command ends here, before the
    // store or the identity is consulted.
    auto server = cloud_apply::read_server_cursor(args->cursor_xid, args->cursor_seq);
    if (!server) return std::unexpected(server.error().display());
    auto store = profile_store_of(context);
    if (!store) return std::unexpected(store.error().display());
    // The batch is applied for the owner this call returns, not for the id the caller sent; that
    // id serves only to be matched against the local identity.
    auto owner = cloud_apply::ensure_matching_identity(**store, args->auth_user_id);
    if (!owner) return std::unexpected(owner.error().display());
    // The closure keeps args alive until the batch is done, so whatever the request takes from it
    // stays valid throughout.
    const cloud_apply::BatchRequest request{args->entity_type, args->rows,
                                            CloudCursor{args->cursor_updated_at, args->cursor_id, *server}};
    // One instant serves the whole batch. Here it is read before the connection is taken, unlike
    // in on_owner, where it is read while the connection is held.
    const time::Timestamp now = command_now(context);
    return answer(on_profile_connection(context, [&](db::SqliteConnection& connection) {
      return cloud_apply::apply_cloud_sync_batch(connection, *owner, request, now);
    }), store_error_text);
  });
}

// The owner comes from the identity itself (no userId to confirm); the whole snapshot is read
// under one hold of the connection's lock, so no write lands between the counters and the last
// table.
Outcome get_sync_snapshot_local_blocking(CommandContext& context) {
  auto store = profile_store_of(context);
  if (!store) return std::unexpected(store.error().display());
  auto identity = LocalIdentity::active(**store);
  if (!identity) return std::unexpected(identity.error().display());
  auto snapshot = on_profile_connection(context, [&](db::SqliteConnection& connection) {
    // The clock is handed over as a callable and not as a value, so read_snapshot decides when to
    // read the time, and does so while the connection is held.
    return sync_snapshot::read_snapshot(connection, *identity, [&] { return command_now(context); });
  });
  // Errors from the connection step are worded by store_error_text, while those from the store and
  // the identity above use their own display text.
  if (!snapshot) return std::unexpected(store_error_text(snapshot.error()));
  // The snapshot can be large, so it is moved into the Outcome and not copied.
  return std::move(*snapshot);
}

// The identity check runs before the connection is locked: a refusal touches nothing.
Outcome get_cloud_pull_state_local_blocking(CommandContext& context, const std::string& auth_user_id) {
  auto store = profile_store_of(context);
  if (!store) return std::unexpected(store.error().display());
  // An id that does not match the local identity ends the command here. Past this point both ids
  // are needed: the read below takes the local owner and the caller's auth user id as separate
  // arguments.
  auto owner = cloud_apply::ensure_matching_identity(**store, auth_user_id);
  if (!owner) return std::unexpected(owner.error().display());
  return answer(on_profile_connection(context, [&](db::SqliteConnection& connection) {
    return sync_snapshot::read_pull_state(connection, *owner, auth_user_id, [&] { return command_now(context); });
  }), store_error_text);
}

Outcome get_sync_snapshot_local(CommandContext& context) {
  return on_blocking_pool(context, kSyncSnapshotLabel,
                          [context]() mutable { return get_sync_snapshot_local_blocking(context); });
}

Outcome get_cloud_pull_state_local(CommandContext& context, const std::string& auth_user_id) {
  // The id is captured by value so that the pool's work does not depend on the caller's string.
  return on_blocking_pool(context, kPullStateLabel, [context, auth_user_id]() mutable {
    return get_cloud_pull_state_local_blocking(context, auth_user_id);
  });
}

}  // namespace

Status register_sync_commands(Registry& registry) {
  // The outbox protocol: leased events one by one, then the whole account at once; then the pull.
  const CommandEntry outbox[] = {
      {"claim_sync_outbox_events",
       [](ArgReader& args) -> CommandBody {
         // The value is taken as a signed 64-bit number and handed on unchanged; this parser adds
         // no range check of its own.
         auto limit = args.opt_int64("limit");
         return [limit](CommandContext& context) { return claim_sync_outbox_events(context, limit); };
       }},
      {"mark_sync_outbox_events_synced",
       [](ArgReader& args) -> CommandBody {
         auto event_ids = args.text_list("eventIds");
         return [event_ids](CommandContext& context) { return mark_sync_outbox_events_synced(context, event_ids); };
       }},
      {"mark_sync_outbox_events_failed",
       [](ArgReader& args) -> CommandBody {
         // The ids, the error text and the count flag are read in this order, and the body keeps
         // copies of all three because it runs after the parser has returned.
         auto event_ids = args.text_list("eventIds");
         auto error = args.text("error");
         // Absent or null counts the attempt; only false leaves the count as it was.
         auto count_attempt = args.opt_bool("countAttempt").value_or(true);
         return [event_ids, error, count_attempt](CommandContext& context) {
           return mark_sync_outbox_events_failed(context, event_ids, error, count_attempt);
         };
       }},
      {"get_sync_outbox_status", no_args([](CommandContext& context) { return get_sync_outbox_status(context); })},
      {"mark_sync_snapshot_syncing",
       no_args([](CommandContext& context) { return mark_sync_snapshot_syncing(context); })},
      {"mark_sync_snapshot_synced", no_args([](CommandContext& context) { return mark_sync_snapshot_synced(context); })},
      {"mark_sync_snapshot_failed",
       [](ArgReader& args) -> CommandBody {
         auto error = args.text("error");
         return [error](CommandContext& context) { return mark_sync_snapshot_failed(context, error); };
       }},
      {"apply_cloud_sync_batch",
       [](ArgReader& args) -> CommandBody {
         ApplyArgs read;
         read.auth_user_id = args.text("authUserId");
         read.entity_type = args.text("entityType");
         // The rows stay raw JSON here. Only the outer shape is checked below; the content of each
         // row is left to the apply step.
         read.rows = args.value("rows");
         // The failed test comes first so that a refusal from an earlier read is not followed by a
         // second one about rows. With no earlier failure, an object sent as rows is refused with
         // "type must be array, but is object".
         if (!args.failed() && !read.rows.is_array())
           args.refuse("rows", fmt::format("type must be array, but is {}", read.rows.type_name()));
         read.cursor_updated_at = args.opt_text("cursorUpdatedAt");
         read.cursor_id = args.opt_text("cursorId");
         read.cursor_xid = args.opt_text("cursorXid");
         read.cursor_seq = args.opt_int64("cursorSeq");
         // The arguments move into one shared block, and from here on the body and the pool
         // closure pass only the pointer. The local read is moved from and must not be used again.
         auto shared = std::make_shared<const ApplyArgs>(std::move(read));
         return [shared](CommandContext& context) { return apply_cloud_sync_batch(context, shared); };
       }},
      {"get_sync_snapshot_local", no_args([](CommandContext& context) { return get_sync_snapshot_local(context); })},
      {"get_cloud_pull_state_local",
       [](ArgReader& args) -> CommandBody {
         // Needed even though the command only reads: the body matches this id against the local
         // identity before it looks at any pull state.
         auto auth_user_id = args.text("authUserId");
         return [auth_user_id](CommandContext& context) { return get_cloud_pull_state_local(context, auth_user_id); };
       }},
  };
  // The Status of add_commands is returned unchanged, so a failure here also stops
  // register_all_commands.
  return add_commands(registry, outbox);
}

}  // namespace zendaro
