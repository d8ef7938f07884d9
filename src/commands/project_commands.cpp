/*
 * Turns project commands with named arguments into calls on project_store. Registration pairs each
 * command name with a parser; the parser reads the arguments and returns a body that holds copies
 * of them, and the body runs later against a CommandContext. The store call is made inside
 * on_owner_connection, which supplies the connection and the owner id, and answer turns its result
 * into an Outcome, with store_error_text for failures. The project list and the tray list also go
 * through on_blocking_pool, while the other bodies use the connection directly.
 */
#include "commands/project_commands.hpp"

#include "commands/local_store_frame.hpp"
#include "commands/record_args.hpp"
#include "services/project_service.hpp"

namespace zendaro {

namespace {

using OptText = std::optional<std::string>;

constexpr std::string_view kProjectsReadLabel = "projects read";
constexpr std::string_view kTrayProjectsReadLabel = "tray projects read";

Outcome create_project_local(CommandContext& context, const OptText& user_id, const CreateProjectRequest& request) {
  return answer(on_owner_connection(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner) {
    // The clock is read inside the callback, so the time passed on is taken once the connection
    // and the owner are at hand, not when the command arrived.
    return project_store::create_project(connection, owner, request, command_now(context));
  }), store_error_text);
}

Outcome get_projects_local(CommandContext& context, const OptText& user_id) {
  // Context and user id are captured by value, so the work on the pool holds its own copies and
  // not references into this call's frame.
  return on_blocking_pool(context, kProjectsReadLabel, [context, user_id] {
    return answer(on_owner_connection(context, user_id, [](db::SqliteConnection& connection, const std::string& owner) {
      return project_store::get_projects(connection, owner);
    }), store_error_text);
  });
}

// The range of a rate in the patch is checked by the parser at registration, not here. A new
// caller that bypasses that parser has to run the same check first.
Outcome update_project_local(CommandContext& context, const OptText& user_id, const std::string& id,
                             const ProjectPatch& patch) {
  return answer(on_owner_connection(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner) {
    return project_store::update_project(connection, owner, id, patch, command_now(context));
  }), store_error_text);
}

// Shared by archive, restore and complete, which differ only in the status word they pass. The
// word is a fixed literal from this code, so a caller can choose the project but not the text of
// its status.
Outcome set_status(CommandContext& context, const OptText& user_id, const std::string& id, const char* status) {
  return answer(on_owner_connection(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner) {
    return project_store::set_project_status(connection, owner, id, status, command_now(context));
  }), store_error_text);
}

Outcome archive_project_local(CommandContext& context, const OptText& user_id, const std::string& id) {
  return set_status(context, user_id, id, "archived");
}

Outcome restore_project_local(CommandContext& context, const OptText& user_id, const std::string& id) {
  return set_status(context, user_id, id, "active");
}

Outcome complete_project_local(CommandContext& context, const OptText& user_id, const std::string& id) {
  return set_status(context, user_id, id, "completed");
}

Outcome get_project_entries_local(CommandContext& context, const OptText& user_id) {
  return answer(on_owner_connection(context, user_id, [](db::SqliteConnection& connection, const std::string& owner) {
    return project_store::get_project_entries(connection, owner);
  }), store_error_text);
}

Outcome delete_project_local(CommandContext& context, const OptText& user_id, const std::string& id) {
  return answer(on_owner_connection(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner) {
    return project_store::delete_project(connection, owner, id, command_now(context));
  }), store_error_text);
}

// An absent limit travels as an empty optional, which leaves that case to
// project_store::get_tray_projects. The inner lambda can capture by reference because the outer
// closure owns the copies it refers to.
Outcome get_tray_projects_local(CommandContext& context, const OptText& user_id, std::optional<std::uint32_t> limit) {
  return on_blocking_pool(context, kTrayProjectsReadLabel, [context, user_id, limit] {
    return answer(on_owner_connection(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner) {
      return project_store::get_tray_projects(connection, owner, limit);
    }), store_error_text);
  });
}

// The commands that take only an optional userId and a project id.
CommandParser by_id(Outcome (*command)(CommandContext&, const OptText&, const std::string&)) {
  // The parser and the body are two separate steps: the reader is used only in the outer lambda,
  // and the inner one keeps the function pointer, user id and project id by value.
  return [command](ArgReader& args) -> CommandBody {
    auto user_id = args.opt_text("userId");
    auto id = args.text("id");
    return [command, user_id, id](CommandContext& context) { return command(context, user_id, id); };
  };
}

CommandParser by_owner(Outcome (*command)(CommandContext&, const OptText&)) {
  return [command](ArgReader& args) -> CommandBody {
    auto user_id = args.opt_text("userId");
    return [command, user_id](CommandContext& context) { return command(context, user_id); };
  };
}

// An absent rate passes unchecked, so a patch that leaves the rate out is not refused for it. It
// is a template because the create request and the patch are different types that both carry an
// optional rate.
template <class Request>
void check_rate(ArgReader& args, std::string_view key, const Request& request) {
  if (request.rate && !rate_in_range(*request.rate)) args.refuse(key, kRateOutOfRange);
}

}  // namespace

Status register_project_commands(Registry& registry) {
  const CommandEntry commands[] = {
      {"create_project_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         // The check is tied to the record's field name, and a name that matches no field would
         // simply never run. It runs right after rate is read, when later fields still hold their
         // initial values, so it must not depend on them.
         auto request = read_args<CreateProjectRequest>(args, {{"rate", check_rate<CreateProjectRequest>}});
         return [user_id, request](CommandContext& context) { return create_project_local(context, user_id, request); };
       }},
      {"get_projects_local", by_owner(get_projects_local)},
      {"update_project_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         // The id is read apart from the patch because it selects the project, while the patch
         // holds what to change in it.
         auto id = args.text("id");
         auto patch = read_args<ProjectPatch>(args, {{"rate", check_rate<ProjectPatch>}});
         return [user_id, id, patch](CommandContext& context) { return update_project_local(context, user_id, id, patch); };
       }},
      {"archive_project_local", by_id(archive_project_local)},
      {"restore_project_local", by_id(restore_project_local)},
      {"complete_project_local", by_id(complete_project_local)},
      {"get_project_entries_local", by_owner(get_project_entries_local)},
      {"delete_project_local", by_id(delete_project_local)},
      {"get_tray_projects_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         auto limit = args.opt_uint32("limit");
         return [user_id, limit](CommandContext& context) { return get_tray_projects_local(context, user_id, limit); };
       }},
  };
  return add_commands(registry, commands);
}

}  // namespace zendaro
