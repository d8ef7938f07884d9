/*
 * Creates, edits, deletes and lists workbook notes, with the store work of each command run as a
 * labelled task on the blocking pool. A reader takes the arguments and returns a body that holds
 * them; the body gives the pool a task with its own copies; the task resolves the owner, calls the
 * service and converts the Result, using store_error_text for the error wording.
 */
#include "commands/workbook_notes_commands.hpp"

#include "commands/local_store_frame.hpp"
#include "commands/record_args.hpp"
#include "services/workbook_notes_service.hpp"

namespace zendaro {

namespace {

using OptText = std::optional<std::string>;

constexpr std::string_view kCreateLabel = "workbook note create";
constexpr std::string_view kUpdateLabel = "workbook note update";
constexpr std::string_view kDeleteLabel = "workbook note delete";
constexpr std::string_view kReadLabel = "workbook notes read";

Outcome create_workbook_note_local(CommandContext& context, const OptText& user_id, const NoteCreateRequest& request) {
  // The outer lambda copies what it needs, so the task does not depend on this function's
  // reference parameters. The inner one can capture by reference because it refers to those
  // copies, which live as long as the task.
  return on_blocking_pool(context, kCreateLabel, [context, user_id, request] {
    return answer(on_owner_connection(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner) {
      // The time is read when the store work runs, so a task that waited in the pool passes the
      // later moment to create_note.
      return workbook_notes::create_note(connection, owner, request, command_now(context));
    }), store_error_text);
  });
}

Outcome update_workbook_note_local(CommandContext& context, const OptText& user_id, const NoteEditRequest& request) {
  return on_blocking_pool(context, kUpdateLabel, [context, user_id, request] {
    return answer(on_owner_connection(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner) {
      return workbook_notes::update_note(connection, owner, request, command_now(context));
    }), store_error_text);
  });
}

Outcome delete_workbook_note_local(CommandContext& context, const OptText& user_id, const std::string& id) {
  return on_blocking_pool(context, kDeleteLabel, [context, user_id, id] {
    return answer(on_owner_connection(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner) {
      // The owner goes along with the note id, so the service can tie the deletion to that owner's
      // notes.
      return workbook_notes::delete_note(connection, owner, id);
    }), store_error_text);
  });
}

Outcome get_workbook_notes_range_local(CommandContext& context, const OptText& user_id, const std::string& start_day,
                                       const std::string& end_day) {
  return on_blocking_pool(context, kReadLabel, [context, user_id, start_day, end_day]() -> Outcome {
    // The shape check comes before the identity: a malformed day is reported even with no
    // profile open.
    if (auto shaped = workbook_notes::check_range_shape(start_day, end_day); !shaped) return answer(shaped, store_error_text);
    return answer(on_owner_connection(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner) {
      return workbook_notes::notes_in_range(connection, owner, start_day, end_day);
    }), store_error_text);
  });
}

}  // namespace

Status register_workbook_notes_commands(Registry& registry) {
  const CommandEntry commands[] = {
      {"create_workbook_note_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         // read_args gets the whole ArgReader and not one named argument, so the request is read
         // from the same arguments as userId.
         auto request = read_args<NoteCreateRequest>(args);
         return [user_id, request](CommandContext& context) {
           return create_workbook_note_local(context, user_id, request);
         };
       }},
      {"update_workbook_note_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         auto request = read_args<NoteEditRequest>(args);
         return [user_id, request](CommandContext& context) {
           return update_workbook_note_local(context, user_id, request);
         };
       }},
      {"delete_workbook_note_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         auto id = args.text("id");
         return [user_id, id](CommandContext& context) { return delete_workbook_note_local(context, user_id, id); };
       }},
      {"get_workbook_notes_range_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         // The arguments are named startDate and endDate although the code calls them days;
         // renaming these strings would break callers. Both are read as required text, unlike
         // userId.
         auto start_day = args.text("startDate");
         auto end_day = args.text("endDate");
         return [user_id, start_day, end_day](CommandContext& context) {
           return get_workbook_notes_range_local(context, user_id, start_day, end_day);
         };
       }},
  };
  return add_commands(registry, commands);
}

}  // namespace zendaro
