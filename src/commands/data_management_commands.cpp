#include "commands/data_management_commands.hpp"

#include <nlohmann/json.hpp>

#include "registry/registry.hpp"
#include "services/retention_cleanup.hpp"
#include "services/table_export.hpp"

namespace zendaro {

namespace {

Outcome export_table_local(const ProfileAccess& access, const ExportRequest& request) {
  auto exported = export_table(request, access);
  if (!exported) return std::unexpected(exported.error());
  return nlohmann::ordered_json(*exported);
}

Outcome write_export_file(const ProfileAccess& access, const std::string& file_path, const std::string& contents) {
  auto written = write_export(file_path, contents, access);
  if (!written) return std::unexpected(written.error());
  return nlohmann::ordered_json(*written);
}

Outcome cleanup_retention_local(const ProfileAccess& access, const std::optional<std::string>& user_id,
                                std::int64_t retention_days) {
  auto owner = access.resolve_user_id(user_id);
  if (!owner) return std::unexpected(owner.error().display());
  return with_locked_profile(access, [&](db::SqliteConnection& connection) -> Outcome {
    auto cleaned = cleanup_retention(connection, *owner, retention_days);
    if (!cleaned) return std::unexpected(cleaned.error().display());
    nlohmann::ordered_json reply;
    reply["retention_days"] = cleaned->retention_days;
    reply["cutoff_iso"] = cleaned->cutoff_iso;
    reply["deleted_time_entries"] = cleaned->deleted_time_entries;
    reply["recalculated_projects"] = cleaned->recalculated_projects;
    return reply;
  });
}

}  // namespace

Status register_data_management_commands(Registry& registry, ProfileAccess access) {
  const CommandEntry commands[] = {
      {"export_table_local",
       [access](ArgReader& args) -> CommandBody {
         ExportRequest request;
         request.user_id = args.opt_text("userId");
         request.table = args.text("table");
         request.format = args.text("format");
         request.file_path = args.text("filePath");
         return [access, request = std::move(request)](CommandContext&) { return export_table_local(access, request); };
       }},
      {"write_export_file",
       [access](ArgReader& args) -> CommandBody {
         auto file_path = args.text("filePath");
         auto contents = args.text("contents");
         return [=](CommandContext&) { return write_export_file(access, file_path, contents); };
       }},
      {"cleanup_retention_local",
       [access](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         auto days = args.int64("retentionDays");
         return [=](CommandContext&) { return cleanup_retention_local(access, user_id, days); };
       }},
  };
  return add_commands(registry, commands);
}

}  // namespace zendaro
