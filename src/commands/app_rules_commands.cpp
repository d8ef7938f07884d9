/*
 * Serves the commands that list, store, delete and reassign app rules for one owner. Each parser
 * copies its arguments into a body, which runs a single app_rules function on the owner's
 * connection and converts the result through answer. Listing rules and changing a rule's project
 * go through the blocking pool under their own labels, while upsert and delete call the store
 * directly.
 */
#include "commands/app_rules_commands.hpp"

#include "commands/local_store_frame.hpp"
#include "commands/record_args.hpp"
#include "services/app_rules_service.hpp"

namespace zendaro {

namespace {

using OptText = std::optional<std::string>;

constexpr std::string_view kReadLabel = "app rules read";
constexpr std::string_view kProjectWriteLabel = "app rule project write";

Outcome get_app_rules_local(CommandContext& context, const OptText& user_id) {
  // Context and user id are copied into the pooled work so that it holds no references to the
  // caller's values. The inner lambda captures nothing, as the connection and owner arrive as
  // parameters.
  return on_blocking_pool(context, kReadLabel, [context, user_id] {
    return answer(on_owner_connection(context, user_id, [](db::SqliteConnection& connection, const std::string& owner) {
      return app_rules::list_rules(connection, owner);
    }), store_error_text);
  });
}

Outcome upsert_app_rule_local(CommandContext& context, const OptText& user_id, const AppRuleRequest& request) {
  return answer(on_owner_connection(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner) {
    // The only rule command that hands the current time to the service; delete and the project
    // change work without one.
    return app_rules::upsert_rule(connection, owner, request, command_now(context));
  }), store_error_text);
}

Outcome delete_app_rule_local(CommandContext& context, const OptText& user_id, const std::string& id) {
  return answer(on_owner_connection(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner) {
    return app_rules::delete_rule(connection, owner, id);
  }), store_error_text);
}

// The rule id is required, but the project may be empty, and that empty value is passed to
// set_rule_project as it is, not refused.
Outcome set_app_rule_project_local(CommandContext& context, const OptText& user_id, const std::string& id,
                                   const OptText& project_id) {
  return on_blocking_pool(context, kProjectWriteLabel, [context, user_id, id, project_id] {
    // Referring to id and project_id is sound here because they are the copies held by the
    // enclosing lambda, which is still running.
    return answer(on_owner_connection(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner) {
      return app_rules::set_rule_project(connection, owner, id, project_id);
    }), store_error_text);
  });
}

}  // namespace

Status register_app_rules_commands(Registry& registry) {
  const CommandEntry commands[] = {
      {"get_app_rules_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         return [user_id](CommandContext& context) { return get_app_rules_local(context, user_id); };
       }},
      {"upsert_app_rule_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         // The whole request record is read from the same argument object that holds userId, so
         // its fields sit beside userId and not in a nested object.
         auto request = read_args<AppRuleRequest>(args);
         return [user_id, request](CommandContext& context) {
           return upsert_app_rule_local(context, user_id, request);
         };
       }},
      {"delete_app_rule_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         auto id = args.text("id");
         return [user_id, id](CommandContext& context) { return delete_app_rule_local(context, user_id, id); };
       }},
      {"set_app_rule_project_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         auto id = args.text("id");
         auto project_id = args.opt_text("projectId");
         return [user_id, id, project_id](CommandContext& context) {
           return set_app_rule_project_local(context, user_id, id, project_id);
         };
       }},
  };
  return add_commands(registry, commands);
}

}  // namespace zendaro
