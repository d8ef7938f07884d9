/*
 * Answers questions about the active identity and links or unlinks an account. Most bodies pass
 * through with_store, which finds the profile store first and then runs the work on the blocking
 * pool under a label; unlinking runs on the calling thread instead. Each body turns the service's
 * result into JSON or error text itself, because the services report failures in different types.
 */
#include "commands/identity_commands.hpp"

#include "commands/local_store_frame.hpp"
#include "commands/main_window_only.hpp"
#include "services/account_link.hpp"

namespace zendaro {

namespace {

// The body on the blocking pool with the app's store.
template <class F>
Outcome with_store(CommandContext& context, std::string_view label, F&& work) {
  // The store is resolved before the pool is involved, so a missing store never costs a pool task.
  return on_profile_store(context, [&](db::ProfileStore& store) {
    // Borrowing work and the store is sound because on_blocking_pool waits for the result before
    // this frame ends. Making it return early would leave both dangling.
    return on_blocking_pool(context, label, [store = &store, &work]() -> Outcome { return work(*store); });
  });
}

Outcome get_canonical_user_id(CommandContext& context) {
  return with_store(context, "canonical user", [](db::ProfileStore& store) -> Outcome {
    auto identity = LocalIdentity::active(store);
    // This error is an Error and needs display(); the link check below already yields plain text.
    if (!identity) return std::unexpected(identity.error().display());
    return nlohmann::ordered_json(std::string(identity->product_user_id()));
  });
}

Outcome clear_identity_cache(CommandContext& context) {
  return with_store(context, "clear identity cache",
                    [](db::ProfileStore& store) -> Outcome { return answer(LocalIdentity::clear_cache(store)); });
}

Outcome device_has_linked_account(CommandContext& context) {
  return with_store(context, "device link check", [](db::ProfileStore& store) -> Outcome {
    auto linked = LocalIdentity::device_has_linked_account(store);
    if (!linked) return std::unexpected(linked.error());
    return nlohmann::ordered_json(*linked);
  });
}

Outcome link_status_answer(const LinkStatus& status) {
  // A successful link status carries no value, so success answers JSON null.
  if (!status) return std::unexpected(status.error());
  return answer_null();
}

Outcome link_auth_user(CommandContext& context, const LinkRequest& request) {
  // Checked before with_store, so a refused window reaches neither the store nor the pool.
  if (auto refused = refuse_outside_main_window(context, "link_auth_user")) return std::unexpected(std::move(*refused));
  return with_store(context, "link auth", [&request](db::ProfileStore& store) -> Outcome {
    return link_status_answer(link_auth_user_blocking(store, request));
  });
}

// Qualified: the account service's use case has the same name.
Outcome unlink_auth_user(CommandContext& context) {
  return on_profile_store(context,
                          [](db::ProfileStore& store) { return link_status_answer(zendaro::unlink_auth_user(store)); });
}

}  // namespace

Status register_identity_commands(Registry& registry) {
  const CommandEntry commands[] = {
      {"get_canonical_user_id", no_args(get_canonical_user_id)},
      {"clear_identity_cache", no_args(clear_identity_cache)},
      {"device_has_linked_account", no_args(device_has_linked_account)},
      {"link_auth_user",
       [](ArgReader& args) -> CommandBody {
         LinkRequest request;
         request.auth_user_id = args.text("authUserId");
         request.email = args.opt_text("email");
         request.display_name = args.opt_text("displayName");
         request.avatar_url = args.opt_text("avatarUrl");
         return [request = std::move(request)](CommandContext& context) { return link_auth_user(context, request); };
       }},
      {"unlink_auth_user", no_args([](CommandContext& context) { return unlink_auth_user(context); })},
  };
  return add_commands(registry, commands);
}

}  // namespace zendaro
