#include "commands/sync_commands.hpp"

#include <fmt/format.h>

#include <memory>

#include "commands/local_store_frame.hpp"
#include "services/cloud_apply.hpp"

namespace zendaro {

namespace {

using OptText = std::optional<std::string>;

constexpr std::string_view kApplyLabel = "cloud sync apply";

struct ApplyArgs {
  std::string auth_user_id;
  std::string entity_type;
  nlohmann::json rows;
  OptText cursor_updated_at;
  OptText cursor_id;
  OptText cursor_xid;
  std::optional<std::int64_t> cursor_seq;
};

// The pair is checked, then the identity, both before the profile connection is locked; the
// batch holds the lock from its BEGIN to its COMMIT. The rows are shared, not copied, on their
// way to the blocking pool: they are all pages of one type.
Outcome apply_cloud_sync_batch(CommandContext& context, std::shared_ptr<const ApplyArgs> args) {
  return on_blocking_pool(context, kApplyLabel, [context, args]() -> Outcome {
    auto server = cloud_apply::read_server_cursor(args->cursor_xid, args->cursor_seq);
    if (!server) return std::unexpected(server.error().display());
    auto store = profile_store_of(context);
    if (!store) return std::unexpected(store.error().display());
    auto owner = cloud_apply::ensure_matching_identity(**store, args->auth_user_id);
    if (!owner) return std::unexpected(owner.error().display());
    const cloud_apply::BatchRequest request{args->entity_type, args->rows,
                                            CloudCursor{args->cursor_updated_at, args->cursor_id, *server}};
    const time::Timestamp now = command_now(context);
    return answer(on_profile_connection(context, [&](db::SqliteConnection& connection) {
      return cloud_apply::apply_cloud_sync_batch(connection, *owner, request, now);
    }), store_error_text);
  });
}

}  // namespace

Status register_sync_commands(Registry& registry) {
  const CommandEntry pull[] = {
      {"apply_cloud_sync_batch",
       [](ArgReader& args) -> CommandBody {
         ApplyArgs read;
         read.auth_user_id = args.text("authUserId");
         read.entity_type = args.text("entityType");
         read.rows = args.value("rows");
         if (!args.failed() && !read.rows.is_array())
           args.refuse("rows", fmt::format("type must be array, but is {}", read.rows.type_name()));
         read.cursor_updated_at = args.opt_text("cursorUpdatedAt");
         read.cursor_id = args.opt_text("cursorId");
         read.cursor_xid = args.opt_text("cursorXid");
         read.cursor_seq = args.opt_int64("cursorSeq");
         auto shared = std::make_shared<const ApplyArgs>(std::move(read));
         return [shared](CommandContext& context) { return apply_cloud_sync_batch(context, shared); };
       }},
  };
  return add_commands(registry, pull);
}

}  // namespace zendaro
