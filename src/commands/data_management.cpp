/*
 * Serves table export, writing of ready-made export contents, and retention clean-up. Unlike
 * commands that look services up in the context, these work through a ProfileAccess copied into
 * each parser and body, which supplies the owner, the connection and the exports folder. Inputs
 * are checked first, and the two database commands then hold the connection's lock while they
 * work. Failures come back as text, successes as a JSON object or the written path.
 */
#include "commands/data_management.hpp"

#include <nlohmann/json.hpp>

#include "registry/registry.hpp"
#include "services/retention_cleanup.hpp"
#include "services/table_export.hpp"
#include "util/text.hpp"

namespace zendaro {

namespace {

// The connection held for the whole export or clean-up; a lock failure answers its own text.
template <class F>
Outcome with_locked_profile(const ProfileAccess& access, F&& work) {
  auto shared = access.connection();
  if (!shared) return std::unexpected(shared.error().display());
  // The guard is declared after the shared handle and so is destroyed before it: the lock is
  // released while the connection still exists.
  auto guard = (*shared)->lock();
  if (!guard) return std::unexpected(guard.error().message());
  return work(**guard);
}

// Owner, path, format and table are settled before the lock is taken, so a bad argument is
// answered without waiting for the connection. The order also decides which error is seen: with
// both an empty path and an unknown format, the path is reported.
Outcome export_table_local(const ProfileAccess& access, const std::optional<std::string>& user_id,
                           const std::string& table, const std::string& format, const std::string& file_path) {
  auto owner = access.resolve_user_id(user_id);
  if (!owner) return std::unexpected(owner.error().display());
  // A view into file_path, valid as long as that string is. A path of blanks only becomes empty
  // and is refused on the next line.
  const std::string_view requested = text::trim_ascii_white_space(file_path);
  if (requested.empty()) return std::unexpected(std::string(kExportPathRequired));
  const auto chosen = parse_export_format(format);
  if (!chosen) return std::unexpected(std::string(kUnsupportedExportFormat));
  auto path = resolve_export_path(requested, access.exports_dir);
  if (!path) return std::unexpected(path.error());
  // Only a table known to find_export_table can be exported; after this the caller's own text is
  // used just for the reply.
  const ExportTable* source = find_export_table(table);
  if (!source) return std::unexpected(std::string(kUnsupportedExportTable));

  return with_locked_profile(access, [&](db::SqliteConnection& connection) -> Outcome {
    auto rows = export_table_rows(connection, *source, *owner, *chosen, *path);
    if (!rows) return std::unexpected(rows.error());
    nlohmann::ordered_json reply;
    reply["table"] = table;
    reply["format"] = export_format_name(*chosen);
    reply["file_path"] = path_display(*path);
    reply["rows"] = *rows;
    return reply;
  });
}

Outcome write_export_file(const ProfileAccess& access, const std::string& file_path, const std::string& contents) {
  const std::string_view requested = text::trim_ascii_white_space(file_path);
  if (requested.empty()) return std::unexpected(std::string(kExportPathRequired));
  auto path = resolve_export_path(requested, access.exports_dir);
  if (!path) return std::unexpected(path.error());
  // Tested on the resolved path, since that is the name the file will be written under.
  if (!has_export_extension(*path)) return std::unexpected(std::string(kExportExtension));
  // Open, write and commit have to run in this order, and each failure returns at once, so commit
  // is reached only after the full contents were written.
  files::AtomicFileWriter writer(*path, kExportTempPrefix);
  if (auto opened = writer.open(); !opened) return std::unexpected(opened.error());
  if (auto written = writer.write(contents); !written) return std::unexpected(written.error());
  if (auto committed = writer.commit(); !committed) return std::unexpected(committed.error());
  return nlohmann::ordered_json(path_display(*path));
}

Outcome cleanup_retention_local(const ProfileAccess& access, const std::optional<std::string>& user_id,
                                std::int64_t retention_days) {
  auto owner = access.resolve_user_id(user_id);
  if (!owner) return std::unexpected(owner.error().display());
  return with_locked_profile(access, [&](db::SqliteConnection& connection) -> Outcome {
    auto cleaned = cleanup_retention(connection, *owner, retention_days);
    if (!cleaned) return std::unexpected(cleaned.error().display());
    nlohmann::ordered_json reply;
    // Taken from the result, not from the argument, so the reply shows the figure the clean-up
    // itself reports.
    reply["retention_days"] = cleaned->retention_days;
    reply["cutoff_iso"] = cleaned->cutoff_iso;
    reply["deleted_time_entries"] = cleaned->deleted_time_entries;
    reply["recalculated_projects"] = cleaned->recalculated_projects;
    return reply;
  });
}

}  // namespace

Status register_data_management_commands(Registry& registry, ProfileAccess access) {
  const std::pair<std::string_view, CommandParser> commands[] = {
      {"export_table_local",
       [access](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         auto table = args.text("table");
         auto format = args.text("format");
         auto file_path = args.text("filePath");
         // The copy capture takes access along with the arguments, so the body needs nothing from
         // the parser or from this function once they have returned.
         return [=](CommandContext&) { return export_table_local(access, user_id, table, format, file_path); };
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
  // Stops at the first name that cannot be added and returns that error; the entries before it
  // have been added by then.
  for (const auto& [name, parser] : commands)
    if (auto added = registry.add(name, parser); !added) return added;
  return {};
}

}  // namespace zendaro
