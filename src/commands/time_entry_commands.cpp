/*
 * Turns the calls that start, patch and read time entries into service calls and JSON answers. The
 * table at the end pairs each command name with a reader that takes typed arguments from an
 * ArgReader and returns a body holding them; the body later receives a CommandContext and calls
 * the matching function above the table. Each of those goes through for_entry_owner, which gives
 * its callback a connection and the owner id that the service call works under. Errors from the
 * service pass through unchanged. The today and active reads are also wrapped in on_blocking_pool,
 * while the range read and both writes are not.
 */
#include "commands/time_entry_commands.hpp"

#include "commands/local_store_frame.hpp"
#include "services/time_entry_service.hpp"

namespace zendaro {

namespace {

constexpr std::string_view kTodayReadTask = "today time entries read";
constexpr std::string_view kActiveReadTask = "active time entry read";

// Starts from an explicit array because a default-constructed json value is null: with no rows the
// answer is [] and not null, so a caller can iterate over it without a special case.
nlohmann::ordered_json rows_json(const std::vector<TimeEntryRow>& rows) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& row : rows) out.push_back(row);
  return out;
}

Outcome create_time_entry_local(CommandContext& context, const std::optional<std::string>& user_id,
                                const StartEntryRequest& request) {
  // The clock is read once, before the owner and connection are resolved, so time spent waiting
  // for the store does not shift the moment handed to start_entry.
  const time::Timestamp now = command_now(context);
  return for_entry_owner(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner)
                                               -> Result<nlohmann::ordered_json> {
    auto started = time_entry_service::start_entry(connection, owner, request, now);
    if (!started) return fail(started.error());
    return nlohmann::ordered_json(*started);
  });
}

Outcome update_time_entry_local(CommandContext& context, const std::string& id,
                                const time_entry_repository::TimeEntryPatch& patch) {
  const time::Timestamp now = command_now(context);
  // This command takes no user id, so nullopt is passed and the owner is whatever for_entry_owner
  // settles on without one.
  return for_entry_owner(context, std::nullopt, [&](db::SqliteConnection& connection, const std::string& owner)
                                                    -> Result<nlohmann::ordered_json> {
    if (auto done = time_entry_service::patch_entry(connection, owner, id, patch, now); !done)
      return fail(done.error());
    // Success is answered with null; a caller that needs the patched row has to read it
    // separately.
    return nlohmann::ordered_json(nullptr);
  });
}

Outcome get_time_entries_range_local(CommandContext& context, const std::optional<std::string>& user_id,
                                     const std::string& start_date, const std::string& end_date) {
  return for_entry_owner(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner)
                                               -> Result<nlohmann::ordered_json> {
    auto rows = time_entry_service::entries_in_days(connection, owner, start_date, end_date);
    if (!rows) return fail(rows.error());
    return rows_json(*rows);
  });
}

Outcome get_today_time_entries_local(CommandContext& context, const std::optional<std::string>& user_id) {
  const time::Timestamp now = command_now(context);
  // The task captures copies, so it does not depend on the references this function received.
  // Because now is fixed before the task is handed over, a request made at 23:59:59 and run two
  // seconds later still passes 23:59:59 to entries_of_today.
  return on_blocking_pool(context, kTodayReadTask, [context, user_id, now]() -> Outcome {
    return for_entry_owner(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner)
                                                 -> Result<nlohmann::ordered_json> {
      auto rows = time_entry_service::entries_of_today(connection, owner, now);
      if (!rows) return fail(rows.error());
      return rows_json(*rows);
    });
  });
}

Outcome get_active_time_entry_local(CommandContext& context, const std::optional<std::string>& user_id) {
  return on_blocking_pool(context, kActiveReadTask, [context, user_id]() -> Outcome {
    return for_entry_owner(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner)
                                                 -> Result<nlohmann::ordered_json> {
      auto row = time_entry_service::active_entry(connection, owner);
      if (!row) return fail(row.error());
      // There are two layers to unwrap: the Result says whether the read worked, and the optional
      // inside it whether an entry is active. Having none is therefore a success answered with
      // null, not an error.
      if (!*row) return nlohmann::ordered_json(nullptr);
      return nlohmann::ordered_json(**row);
    });
  });
}

}  // namespace

Status register_time_entry_commands(Registry& registry) {
  const CommandEntry commands[] = {
      {"create_time_entry_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         StartEntryRequest request;
         request.project_id = args.opt_text("projectId");
         request.entry_type = args.opt_text("entryType");
         request.start_time = args.opt_text("startTime");
         request.template_id = args.opt_text("templateId");
         // Captured by value because the reader's locals are gone once it returns, while the body
         // runs afterwards.
         return [user_id, request](CommandContext& context) {
           return create_time_entry_local(context, user_id, request);
         };
       }},
      {"update_time_entry_local",
       [](ArgReader& args) -> CommandBody {
         auto id = args.text("id");
         time_entry_repository::TimeEntryPatch patch;
         // Every patch field comes from an optional read, so an argument left out stays distinct
         // from one sent as 0 or false. With only id and isActive=false sent, is_active holds
         // false and the other fields hold no value.
         patch.end_time = args.opt_text("endTime");
         patch.duration = args.opt_int64("duration");
         patch.is_active = args.opt_bool("isActive");
         patch.productive_time = args.opt_int64("productiveTime");
         patch.idle_time = args.opt_int64("idleTime");
         patch.last_activity_at = args.opt_text("lastActivityAt");
         patch.total_seconds = args.opt_int64("totalSeconds");
         patch.productive_seconds = args.opt_int64("productiveSeconds");
         patch.idle_seconds = args.opt_int64("idleSeconds");
         patch.break_time = args.opt_int64("breakTime");
         patch.status = args.opt_text("status");
         patch.last_heartbeat_at = args.opt_text("lastHeartbeatAt");
         return [id, patch](CommandContext& context) { return update_time_entry_local(context, id, patch); };
       }},
      {"get_time_entries_range_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         auto start_date = args.text("startDate");
         auto end_date = args.text("endDate");
         return [user_id, start_date, end_date](CommandContext& context) {
           return get_time_entries_range_local(context, user_id, start_date, end_date);
         };
       }},
      {"get_today_time_entries_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         return [user_id](CommandContext& context) { return get_today_time_entries_local(context, user_id); };
       }},
      {"get_active_time_entry_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         return [user_id](CommandContext& context) { return get_active_time_entry_local(context, user_id); };
       }},
  };
  return add_commands(registry, commands);
}

}  // namespace zendaro
