/*
 * Serves the commands that manage clients and link a project to one of them. A parser turns the
 * arguments into values, and the returned body runs one client_store function on the connection of
 * the resolved owner, with store errors rendered by store_error_text. The list is read through the
 * blocking pool; the writes run directly and hand the current time to the store. Archive and
 * restore are two settings of one status call, and together with delete they share a parser, as
 * they take the same two arguments.
 */
#include "commands/client_commands.hpp"

#include "commands/local_store_frame.hpp"
#include "commands/record_args.hpp"
#include "services/client_service.hpp"

namespace zendaro {

namespace {

using OptText = std::optional<std::string>;

constexpr std::string_view kClientsReadLabel = "clients read";

Outcome get_clients_local(CommandContext& context, const OptText& user_id) {
  // The copies make the pooled work independent of the caller's references. Only this read takes
  // the pool; a new slow command would need the same by-value captures.
  return on_blocking_pool(context, kClientsReadLabel, [context, user_id] {
    return answer(on_owner_connection(context, user_id, [](db::SqliteConnection& connection, const std::string& owner) {
      return client_store::get_clients(connection, owner);
    }), store_error_text);
  });
}

Outcome create_client_local(CommandContext& context, const OptText& user_id, const ClientRequest& request) {
  return answer(on_owner_connection(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner) {
    return client_store::create_client(connection, owner, request, command_now(context));
  }), store_error_text);
}

// Takes the same record as create, with the id kept apart from it, so a field added to
// ClientRequest is read for both commands.
Outcome update_client_local(CommandContext& context, const OptText& user_id, const std::string& id,
                            const ClientRequest& request) {
  return answer(on_owner_connection(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner) {
    return client_store::update_client(connection, owner, id, request, command_now(context));
  }), store_error_text);
}

// Absent notes reach the store as an empty optional, which stays distinct from an empty text.
Outcome set_client_notes_local(CommandContext& context, const OptText& user_id, const std::string& id,
                               const OptText& notes) {
  return answer(on_owner_connection(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner) {
    return client_store::set_client_notes(connection, owner, id, notes, command_now(context));
  }), store_error_text);
}

// Common body of archive and restore: the flag is the target state, not a toggle, so true asks for
// archived whatever the client's present status is.
Outcome set_status(CommandContext& context, const OptText& user_id, const std::string& id, bool archived) {
  return answer(on_owner_connection(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner) {
    return client_store::set_client_status(connection, owner, id, archived, command_now(context));
  }), store_error_text);
}

Outcome archive_client_local(CommandContext& context, const OptText& user_id, const std::string& id) {
  return set_status(context, user_id, id, true);
}

Outcome restore_client_local(CommandContext& context, const OptText& user_id, const std::string& id) {
  return set_status(context, user_id, id, false);
}

Outcome delete_client_local(CommandContext& context, const OptText& user_id, const std::string& id) {
  return answer(on_owner_connection(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner) {
    return client_store::delete_client(connection, owner, id, command_now(context));
  }), store_error_text);
}

// The project is required and the client is not: without clientId an empty value goes to
// set_project_client instead of being refused.
Outcome set_project_client_local(CommandContext& context, const OptText& user_id, const std::string& project_id,
                                 const OptText& client_id) {
  return answer(on_owner_connection(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner) {
    return client_store::set_project_client(connection, owner, project_id, client_id, command_now(context));
  }), store_error_text);
}

// Builds the parser for commands that need only a user id and a record id. For
// by_id(archive_client_local) and arguments holding just id "c1", the body calls
// archive_client_local with an empty user id and "c1", which ends in set_status with true. The
// command is a plain function pointer, so copying it into both lambdas leaves nothing to keep
// alive, but a function with any other signature needs a parser of its own.
CommandParser by_id(Outcome (*command)(CommandContext&, const OptText&, const std::string&)) {
  return [command](ArgReader& args) -> CommandBody {
    auto user_id = args.opt_text("userId");
    auto id = args.text("id");
    return [command, user_id, id](CommandContext& context) { return command(context, user_id, id); };
  };
}

}  // namespace

Status register_client_commands(Registry& registry) {
  const CommandEntry commands[] = {
      {"get_clients_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         return [user_id](CommandContext& context) { return get_clients_local(context, user_id); };
       }},
      {"create_client_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         auto request = read_args<ClientRequest>(args);
         return [user_id, request](CommandContext& context) { return create_client_local(context, user_id, request); };
       }},
      {"update_client_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         auto id = args.text("id");
         // Read from the same argument object as userId and id, so the client's fields are
         // expected beside them.
         auto request = read_args<ClientRequest>(args);
         return [user_id, id, request](CommandContext& context) {
           return update_client_local(context, user_id, id, request);
         };
       }},
      {"set_client_notes_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         auto id = args.text("id");
         auto notes = args.opt_text("notes");
         return [user_id, id, notes](CommandContext& context) {
           return set_client_notes_local(context, user_id, id, notes);
         };
       }},
      {"archive_client_local", by_id(archive_client_local)},
      {"restore_client_local", by_id(restore_client_local)},
      {"delete_client_local", by_id(delete_client_local)},
      {"set_project_client_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         auto project_id = args.text("projectId");
         auto client_id = args.opt_text("clientId");
         return [user_id, project_id, client_id](CommandContext& context) {
           return set_project_client_local(context, user_id, project_id, client_id);
         };
       }},
  };
  // The status of add_commands is returned as it is, so the caller of this function has to check
  // it to learn that registration failed.
  return add_commands(registry, commands);
}

}  // namespace zendaro
