/*
 * Reads the arguments of three data commands up front and returns bodies that do the work once a
 * CommandContext is at hand. Export and file write go through on_profile_store and hand the whole
 * store to a service. Retention cleanup instead goes through on_owner_connection, so the owner is
 * resolved first and the profile connection stays locked while rows are deleted. No body here
 * moves to the blocking pool.
 */
#include "commands/data_management_commands.hpp"

#include <nlohmann/json.hpp>

#include "commands/local_store_frame.hpp"
#include "services/retention_cleanup.hpp"
#include "services/table_export.hpp"

namespace zendaro {

namespace {

Outcome export_table_local(db::ProfileStore& store, const ExportRequest& request) {
  auto exported = export_table(request, store);
  // The service's error already converts to the text an Outcome carries, so it passes on
  // unchanged, with no display() step.
  if (!exported) return std::unexpected(exported.error());
  return nlohmann::ordered_json(*exported);
}

Outcome write_export_file(db::ProfileStore& store, const std::string& file_path, const std::string& contents) {
  auto written = write_export(file_path, contents, store);
  if (!written) return std::unexpected(written.error());
  return nlohmann::ordered_json(*written);
}

Outcome cleanup_retention_local(CommandContext& context, const std::optional<std::string>& user_id,
                                std::int64_t retention_days) {
  // Typed Result rather than Outcome: the Error keeps its kind until answer turns it into text at
  // the end.
  auto clean = [&](db::SqliteConnection& db, const std::string& owner) -> Result<nlohmann::ordered_json> {
    auto cleaned = cleanup_retention(db, owner, retention_days, command_now(context));
    if (!cleaned) return fail(cleaned.error());
    nlohmann::ordered_json reply;
    reply["retention_days"] = cleaned->retention_days;
    reply["cutoff_iso"] = cleaned->cutoff_iso;
    reply["deleted_time_entries"] = cleaned->deleted_time_entries;
    reply["recalculated_projects"] = cleaned->recalculated_projects;
    return reply;
  };
  // Passing store_error_text here as well would change the text the page gets for a storage
  // failure.
  return answer(on_owner_connection(context, user_id, clean));
}

}  // namespace

Status register_data_management_commands(Registry& registry) {
  const CommandEntry commands[] = {
      {"export_table_local",
       [](ArgReader& args) -> CommandBody {
         ExportRequest request;
         request.user_id = args.opt_text("userId");
         request.table = args.text("table");
         request.format = args.text("format");
         request.file_path = args.text("filePath");
         // The body outlives this reader call, so it owns the request; the inner lambda may borrow
         // it, because the body returns only after the store call has its answer.
         return [request = std::move(request)](CommandContext& context) {
           return on_profile_store(context,
                                   [&](db::ProfileStore& store) { return export_table_local(store, request); });
         };
       }},
      {"write_export_file",
       [](ArgReader& args) -> CommandBody {
         auto file_path = args.text("filePath");
         auto contents = args.text("contents");
         return [=](CommandContext& context) {
           return on_profile_store(
               context, [&](db::ProfileStore& store) { return write_export_file(store, file_path, contents); });
         };
       }},
      {"cleanup_retention_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         auto days = args.int64("retentionDays");
         return [=](CommandContext& context) {
           return cleanup_retention_local(context, user_id, days);
         };
       }},
  };
  return add_commands(registry, commands);
}

}  // namespace zendaro
