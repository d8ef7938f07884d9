/*
 * Exposes tasks and plan blocks to the page. An argument reader builds a request, its body calls
 * the matching handler, and the handler passes a small lambda to planner_call. That function moves
 * to the blocking pool, resolves the owner, locks the connection and reads the clock before it
 * calls the lambda, which hands over to the planner service. Handlers therefore hold no locking or
 * error code of their own, and a new command should keep to the same path.
 */
#include "commands/planner_commands.hpp"

#include "commands/local_store_frame.hpp"
#include "services/planner.hpp"

namespace zendaro {

namespace {

using OptText = std::optional<std::string>;

// Every planner body runs on the blocking pool under the owner's locked connection; every
// argument check happens inside the lock. `label` names the command in a dead task's text.
template <class Work>
Outcome planner_call(CommandContext& context, std::string_view label, const OptText& user_id, Work work) {
  // Context, user id and work are held by value, so the task borrows nothing from the handler's
  // frame. The lambda is not mutable, which makes the stored work const: a work lambda marked
  // mutable would not compile. A label of "task create" gives "task create task failed: ..." when
  // the task dies.
  return on_blocking_pool(context, label, [context, user_id, work = std::move(work)] {
    // The order is pool first, then owner, then lock. Waiting for a busy connection thus happens
    // in a pool task, and a foreign user id is refused before the lock is tried.
    return answer(on_owner_connection(context, user_id,
                                      [&](db::SqliteConnection& connection, const std::string& owner) {
                                        // Read once per call and after the lock is held, so the
                                        // rows one command stamps share an instant, and a command
                                        // that waited for the lock does not carry an older time
                                        // than the one it waited for.
                                        return work(connection, owner, command_now(context));
                                      }),
                  store_error_text);
  });
}

Outcome get_tasks_local(CommandContext& context, const OptText& user_id) {
  // Reading tasks takes the current time as well, unlike the open-tasks read below, so its result
  // may depend on when it is called.
  return planner_call(context, "tasks read", user_id, [](db::SqliteConnection& c, const std::string& owner, auto now) {
    return planner::read_tasks(c, owner, now);
  });
}

Outcome get_open_tasks_local(CommandContext& context, const OptText& user_id) {
  // The unnamed last parameter takes the time that planner_call passes to every work lambda;
  // leaving it out would not compile.
  return planner_call(context, "open tasks read", user_id, [](db::SqliteConnection& c, const std::string& owner, auto) {
    return planner::read_open_tasks(c, owner);
  });
}

Outcome create_task_local(CommandContext& context, const OptText& user_id, const TaskCreateRequest& request) {
  // The request is captured by copy, since the reference belongs to the caller. The same holds for
  // the ids and days captured by the handlers below.
  return planner_call(context, "task create", user_id,
                      [request](db::SqliteConnection& c, const std::string& owner, auto now) {
                        return planner::create_task(c, owner, request, now);
                      });
}

Outcome update_task_local(CommandContext& context, const OptText& user_id, const TaskUpdateRequest& request) {
  return planner_call(context, "task update", user_id,
                      [request](db::SqliteConnection& c, const std::string& owner, auto now) {
                        return planner::update_task(c, owner, request, now);
                      });
}

Outcome delete_task_local(CommandContext& context, const OptText& user_id, const std::string& id) {
  // Deletion is given the owner as well as the id, so the service can limit it to that owner's
  // tasks.
  return planner_call(context, "task delete", user_id, [id](db::SqliteConnection& c, const std::string& owner, auto) {
    return planner::delete_task(c, owner, id);
  });
}

Outcome schedule_task_local(CommandContext& context, const OptText& user_id, const TaskScheduleRequest& request) {
  return planner_call(context, "task schedule", user_id,
                      [request](db::SqliteConnection& c, const std::string& owner, auto now) {
                        return planner::schedule_task(c, owner, request, now);
                      });
}

// Both days travel as the text the page sent. Nothing here parses them or checks that the start
// comes before the end, so the range rules are the service's to keep.
Outcome get_plan_blocks_range_local(CommandContext& context, const OptText& user_id, const std::string& start_day,
                                    const std::string& end_day) {
  return planner_call(context, "plan blocks read", user_id,
                      [start_day, end_day](db::SqliteConnection& c, const std::string& owner, auto) {
                        return planner::read_blocks_range(c, owner, start_day, end_day);
                      });
}

Outcome create_plan_block_local(CommandContext& context, const OptText& user_id, const BlockRequest& request) {
  return planner_call(context, "plan block create", user_id,
                      [request](db::SqliteConnection& c, const std::string& owner, auto now) {
                        return planner::create_block(c, owner, request, now);
                      });
}

Outcome update_plan_block_local(CommandContext& context, const OptText& user_id, const BlockRequest& request) {
  return planner_call(context, "plan block update", user_id,
                      [request](db::SqliteConnection& c, const std::string& owner, auto now) {
                        return planner::update_block(c, owner, request, now);
                      });
}

Outcome delete_plan_block_local(CommandContext& context, const OptText& user_id, const std::string& id) {
  return planner_call(context, "plan block delete", user_id,
                      [id](db::SqliteConnection& c, const std::string& owner, auto) {
                        return planner::delete_block(c, owner, id);
                      });
}

// Passes the whole list in one call, under one lock, so no other command that uses this connection
// can come between two of its tasks. An empty list is passed on like any other.
Outcome set_plan_block_tasks_local(CommandContext& context, const OptText& user_id, const std::string& block_id,
                                   const std::vector<std::string>& task_ids) {
  return planner_call(context, "plan block tasks", user_id,
                      [block_id, task_ids](db::SqliteConnection& c, const std::string& owner, auto) {
                        return planner::set_block_tasks(c, owner, block_id, task_ids);
                      });
}

// Create and update share one request type and differ in the id alone. With with_id false the id
// field keeps its default and an "id" sent by the page is not read.
BlockRequest read_block_request(ArgReader& args, bool with_id) {
  BlockRequest request;
  if (with_id) request.id = args.text("id");
  // An absent project stays nullopt, while title, start and end are read as required text.
  request.project_id = args.opt_text("projectId");
  request.title = args.text("title");
  request.start_time = args.text("startTime");
  request.end_time = args.text("endTime");
  return request;
}

}  // namespace

Status register_planner_commands(Registry& registry) {
  const CommandEntry commands[] = {
      {"get_tasks_local",
       [](ArgReader& args) -> CommandBody {
         // Read as optional here and in the commands below. A given id can only confirm the active
         // owner, not choose another, because on_owner_connection refuses a foreign one.
         auto user_id = args.opt_text("userId");
         return [user_id](CommandContext& context) { return get_tasks_local(context, user_id); };
       }},
      {"get_open_tasks_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         return [user_id](CommandContext& context) { return get_open_tasks_local(context, user_id); };
       }},
      {"create_task_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         TaskCreateRequest request;
         request.title = args.text("title");
         request.project_id = args.opt_text("projectId");
         request.block_id = args.opt_text("blockId");
         // A missing estimate stays nullopt, so the service can tell "no estimate" from an
         // estimate of 0.
         request.estimate_minutes = args.opt_int64("estimateMinutes");
         return [user_id, request](CommandContext& context) { return create_task_local(context, user_id, request); };
       }},
      {"update_task_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         TaskUpdateRequest request;
         request.id = args.text("id");
         request.title = args.text("title");
         request.project_id = args.opt_text("projectId");
         // Required, like the title: an update states the done flag each time, so a page that
         // changes just the title must still send the current flag.
         request.done = args.boolean("done");
         request.estimate_minutes = args.opt_int64("estimateMinutes");
         return [user_id, request](CommandContext& context) { return update_task_local(context, user_id, request); };
       }},
      {"delete_task_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         auto id = args.text("id");
         return [user_id, id](CommandContext& context) { return delete_task_local(context, user_id, id); };
       }},
      {"schedule_task_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         TaskScheduleRequest request;
         request.id = args.text("id");
         // The date and both times are independent options, so a request may carry a date with no
         // times. The status is required text and is not checked against a set of values here.
         request.planned_date = args.opt_text("plannedDate");
         request.start_time = args.opt_text("startTime");
         request.end_time = args.opt_text("endTime");
         request.status = args.text("status");
         return [user_id, request](CommandContext& context) { return schedule_task_local(context, user_id, request); };
       }},
      {"get_plan_blocks_range_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         // The page's argument names are startDate and endDate, while the code below says day;
         // renaming these strings would break the callers.
         auto start_day = args.text("startDate");
         auto end_day = args.text("endDate");
         return [user_id, start_day, end_day](CommandContext& context) {
           return get_plan_blocks_range_local(context, user_id, start_day, end_day);
         };
       }},
      {"create_plan_block_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         // False because a new block has no id for the page to send.
         auto request = read_block_request(args, false);
         return [user_id, request](CommandContext& context) {
           return create_plan_block_local(context, user_id, request);
         };
       }},
      {"update_plan_block_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         // True because the service needs the id to find the block. The other fields are read just
         // as for create, so an update sends the title and both times again even when they have
         // not changed.
         auto request = read_block_request(args, true);
         return [user_id, request](CommandContext& context) {
           return update_plan_block_local(context, user_id, request);
         };
       }},
      {"delete_plan_block_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         auto id = args.text("id");
         return [user_id, id](CommandContext& context) { return delete_plan_block_local(context, user_id, id); };
       }},
      {"set_plan_block_tasks_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         auto block_id = args.text("blockId");
         // Read as a list of text, so the handler receives plain strings; duplicates and order are
         // passed through as sent.
         auto task_ids = args.text_list("taskIds");
         return [user_id, block_id, task_ids](CommandContext& context) {
           return set_plan_block_tasks_local(context, user_id, block_id, task_ids);
         };
       }},
  };
  return add_commands(registry, commands);
}

}  // namespace zendaro
