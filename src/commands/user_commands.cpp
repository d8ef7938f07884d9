/*
 * Exposes the user service as commands, each a thin frame around one service call whose Result is
 * turned into an Outcome by answer. Commands that name a user pass the id to on_owner_connection
 * and give the service the owner it yields, not the id they were sent. Creating and listing users
 * need no such owner and use the profile connection directly. Reading the current user takes its
 * owner from the active local identity, and is the one command here that runs on the blocking
 * pool.
 */
#include "commands/user_commands.hpp"

#include "commands/local_store_frame.hpp"
#include "models/user.hpp"
#include "services/user_service.hpp"

namespace zendaro {

namespace {

// The user family answers every failure with its display text ("Database error: ...").

Result<UserProfile> read_current_user(const CommandContext& context) {
  // The owner is settled before a profile connection is requested, so a missing store or identity
  // is reported without the user query being run.
  auto store = profile_store_of(context);
  if (!store) return fail(store.error());
  auto identity = LocalIdentity::active(**store);
  if (!identity) return fail(identity.error());
  const std::string owner(identity->product_user_id());
  return on_profile_connection(context, [&](db::SqliteConnection& connection) {
    return user_service::get_current_user(connection, owner);
  });
}

Outcome create_user(CommandContext& context, const CreateUserRequest& request) {
  return answer(on_profile_connection(context, [&](db::SqliteConnection& connection) {
    // command_now is called inside the callback, so the timestamp is taken when the service call
    // is made and not when the command arrives.
    return user_service::create_user(connection, request, command_now(context));
  }));
}

Outcome get_user(CommandContext& context, const std::string& id) {
  return answer(on_owner_connection(context, id, [](db::SqliteConnection& connection, const std::string& owner) {
    return user_service::get_user_by_id(connection, owner);
  }));
}

Outcome get_current_user(CommandContext& context) {
  // The task holds its own copy of context. Applying answer inside it means the pool hands back a
  // finished Outcome, with any failure already converted.
  return on_blocking_pool(context, "current user read", [context] { return answer(read_current_user(context)); });
}

Outcome update_user(CommandContext& context, const std::string& id, const UpdateUserRequest& request) {
  return answer(on_owner_connection(context, id, [&](db::SqliteConnection& connection, const std::string& owner) {
    return user_service::update_user(connection, owner, request, command_now(context));
  }));
}

Outcome complete_onboarding(CommandContext& context, const std::string& id, const std::string& step) {
  return answer(on_owner_connection(context, id, [&](db::SqliteConnection& connection, const std::string& owner) {
    // The step is forwarded as the text received; neither this function nor its reader compares it
    // with a list of known steps.
    return user_service::complete_onboarding(connection, owner, step, command_now(context));
  }));
}

Outcome update_onboarding_step(CommandContext& context, const std::string& id, const std::string& step) {
  return answer(on_owner_connection(context, id, [&](db::SqliteConnection& connection, const std::string& owner) {
    return user_service::update_onboarding_step(connection, owner, step, command_now(context));
  }));
}

Outcome get_all_users(CommandContext& context) {
  // No single user is involved, so there is no id to resolve and the callback receives only the
  // connection.
  return answer(on_profile_connection(context, [](db::SqliteConnection& connection) {
    return user_service::get_all_users(connection);
  }));
}

Outcome delete_user(CommandContext& context, const std::string& id) {
  return answer(on_owner_connection(context, id, [](db::SqliteConnection& connection, const std::string& owner) {
    return user_service::delete_user(connection, owner);
  }));
}

}  // namespace

Status register_user_commands(Registry& registry) {
  const CommandEntry commands[] = {
      {"create_user",
       [](ArgReader& args) -> CommandBody {
         auto request = args.record<CreateUserRequest>("request");
         return [request](CommandContext& context) { return create_user(context, request); };
       }},
      {"get_user",
       [](ArgReader& args) -> CommandBody {
         auto id = args.text("id");
         return [id](CommandContext& context) { return get_user(context, id); };
       }},
      {"get_current_user", no_args(get_current_user)},
      {"update_user",
       [](ArgReader& args) -> CommandBody {
         auto id = args.text("id");
         // The id is an argument of its own, while the fields to change are read as one record
         // from the argument named "request".
         auto request = args.record<UpdateUserRequest>("request");
         return [id, request](CommandContext& context) { return update_user(context, id, request); };
       }},
      {"complete_onboarding",
       [](ArgReader& args) -> CommandBody {
         auto id = args.text("id");
         auto step = args.text("step");
         return [id, step](CommandContext& context) { return complete_onboarding(context, id, step); };
       }},
      {"update_onboarding_step",
       [](ArgReader& args) -> CommandBody {
         auto id = args.text("id");
         auto step = args.text("step");
         return [id, step](CommandContext& context) { return update_onboarding_step(context, id, step); };
       }},
      {"get_all_users", no_args(get_all_users)},
      {"delete_user",
       [](ArgReader& args) -> CommandBody {
         auto id = args.text("id");
         return [id](CommandContext& context) { return delete_user(context, id); };
       }},
  };
  return add_commands(registry, commands);
}

}  // namespace zendaro
