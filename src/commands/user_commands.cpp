#include "commands/user_commands.hpp"

#include "lib/app_context.hpp"
#include "models/user.hpp"
#include "registry/registry.hpp"
#include "services/user_service.hpp"
#include "util/task_pool.hpp"

namespace zendaro {

namespace {

// Resolves the requested owner, then takes the active profile's connection, in that order:
// a foreign id is refused before the store is touched.
template <class F>
auto for_owner(const ProfileAccess& access, const std::string& requested, F&& work)
    -> decltype(work(std::declval<db::SharedConnection&>(), std::string())) {
  auto owner = access.resolve_user_id(requested);
  if (!owner) return fail(owner.error());
  auto shared = access.connection();
  if (!shared) return fail(shared.error());
  return work(**shared, *owner);
}

Result<UserProfile> read_current_user(const ProfileAccess& access) {
  auto owner = access.product_user_id();
  if (!owner) return fail(owner.error());
  auto shared = access.connection();
  if (!shared) return fail(shared.error());
  return user_service::get_current_user(**shared, *owner);
}

Outcome create_user(const ProfileAccess& access, const CreateUserRequest& request) {
  auto shared = access.connection();
  if (!shared) return std::unexpected(shared.error().display());
  return answer(user_service::create_user(**shared, request));
}

Outcome get_user(const ProfileAccess& access, const std::string& id) {
  return answer(for_owner(access, id, [](db::SharedConnection& shared, const std::string& owner) {
    return user_service::get_user_by_id(shared, owner);
  }));
}

// The read goes to the blocking pool; without an app context it runs on the caller.
Outcome get_current_user(CommandContext& context, const ProfileAccess& access) {
  if (!context.app) return answer(read_current_user(access));
  auto read =
      run_blocking(context.app->pools().blocking, "current user read", [access] { return read_current_user(access); });
  if (!read) return std::unexpected(read.error());
  return answer(*read);
}

Outcome update_user(const ProfileAccess& access, const std::string& id, const UpdateUserRequest& request) {
  return answer(for_owner(access, id, [&](db::SharedConnection& shared, const std::string& owner) {
    return user_service::update_user(shared, owner, request);
  }));
}

Outcome complete_onboarding(const ProfileAccess& access, const std::string& id, const std::string& step) {
  return answer(for_owner(access, id, [&](db::SharedConnection& shared, const std::string& owner) {
    return user_service::complete_onboarding(shared, owner, step);
  }));
}

Outcome update_onboarding_step(const ProfileAccess& access, const std::string& id, const std::string& step) {
  return answer(for_owner(access, id, [&](db::SharedConnection& shared, const std::string& owner) {
    return user_service::update_onboarding_step(shared, owner, step);
  }));
}

Outcome get_all_users(const ProfileAccess& access) {
  auto shared = access.connection();
  if (!shared) return std::unexpected(shared.error().display());
  return answer(user_service::get_all_users(**shared));
}

Outcome delete_user(const ProfileAccess& access, const std::string& id) {
  return answer(for_owner(access, id, [](db::SharedConnection& shared, const std::string& owner) {
    return user_service::delete_user(shared, owner);
  }));
}

}  // namespace

Status register_user_commands(Registry& registry, ProfileAccess access) {
  const CommandEntry commands[] = {
      {"create_user",
       [access](ArgReader& args) -> CommandBody {
         auto request = args.record<CreateUserRequest>("request");
         return [access, request](CommandContext&) { return create_user(access, request); };
       }},
      {"get_user",
       [access](ArgReader& args) -> CommandBody {
         auto id = args.text("id");
         return [access, id](CommandContext&) { return get_user(access, id); };
       }},
      {"get_current_user",
       [access](ArgReader&) -> CommandBody {
         return [access](CommandContext& context) { return get_current_user(context, access); };
       }},
      {"update_user",
       [access](ArgReader& args) -> CommandBody {
         auto id = args.text("id");
         auto request = args.record<UpdateUserRequest>("request");
         return [access, id, request](CommandContext&) { return update_user(access, id, request); };
       }},
      {"complete_onboarding",
       [access](ArgReader& args) -> CommandBody {
         auto id = args.text("id");
         auto step = args.text("step");
         return [access, id, step](CommandContext&) { return complete_onboarding(access, id, step); };
       }},
      {"update_onboarding_step",
       [access](ArgReader& args) -> CommandBody {
         auto id = args.text("id");
         auto step = args.text("step");
         return [access, id, step](CommandContext&) { return update_onboarding_step(access, id, step); };
       }},
      {"get_all_users",
       [access](ArgReader&) -> CommandBody {
         return [access](CommandContext&) { return get_all_users(access); };
       }},
      {"delete_user",
       [access](ArgReader& args) -> CommandBody {
         auto id = args.text("id");
         return [access, id](CommandContext&) { return delete_user(access, id); };
       }},
  };
  return add_commands(registry, commands);
}

}  // namespace zendaro
