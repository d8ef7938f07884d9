/*
 * Saves the progress of a tracked session and reads back the stored activity text of a time entry,
 * in both cases under the owner resolved without a user id from the caller. A checkpoint ends in
 * one of three ways: a store error, a refusal worded as an invalid argument, or success answered
 * with null.
 */
#include "commands/tracking_checkpoint_commands.hpp"

#include "commands/local_store_frame.hpp"
#include "commands/record_args.hpp"
#include "services/tracking_checkpoint_service.hpp"

namespace zendaro {

namespace {

constexpr std::string_view kCheckpointCommand = "checkpoint_tracking_local";

Outcome checkpoint_tracking_local(CommandContext& context, const CheckpointRequest& request) {
  const time::Timestamp now = command_now(context);
  // Carries a refusal out of the callback, which can itself only return JSON or a store error.
  std::optional<std::string> refused;
  Outcome outcome = for_entry_owner(context, std::nullopt, [&](db::SqliteConnection& connection,
                                                               const std::string& owner) -> Result<nlohmann::ordered_json> {
    auto done = tracking_checkpoint::checkpoint(connection, owner, request, now);
    if (!done) return fail(done.error());
    if (*done) refused = invalid_args_text((*done)->key, kCheckpointCommand, seconds_refusal_message("entry", **done));
    return nlohmann::ordered_json(nullptr);
  });
  // Has to come before outcome is returned: on a refusal the callback still returned null as a
  // success, so outcome alone would report the checkpoint as done.
  if (refused) return std::unexpected(*refused);
  return outcome;
}

Outcome get_activity_entry_local(CommandContext& context, const std::string& time_entry_id) {
  return for_entry_owner(context, std::nullopt, [&](db::SqliteConnection& connection, const std::string& owner)
                                                    -> Result<nlohmann::ordered_json> {
    auto text = tracking_checkpoint::activity_entry_text(connection, owner, time_entry_id);
    if (!text) return fail(text.error());
    if (!*text) return nlohmann::ordered_json(nullptr);
    // The text goes out as one JSON string; it is not parsed into an object here.
    return nlohmann::ordered_json(**text);
  });
}

}  // namespace

Status register_tracking_checkpoint_commands(Registry& registry) {
  const CommandEntry commands[] = {
      {"checkpoint_tracking_local",
       [](ArgReader& args) -> CommandBody {
         auto request = read_args<CheckpointRequest>(args);
         return [request](CommandContext& context) { return checkpoint_tracking_local(context, request); };
       }},
      {"get_activity_entry_local",
       [](ArgReader& args) -> CommandBody {
         auto time_entry_id = args.text("timeEntryId");
         return [time_entry_id](CommandContext& context) { return get_activity_entry_local(context, time_entry_id); };
       }},
  };
  return add_commands(registry, commands);
}

}  // namespace zendaro
