/*
 * Serves the commands for app usage segments, app icons and app categories. A parser reads the
 * JSON arguments into plain values or a request record, and the body it returns takes them to the
 * profile database. There on_owner_connection turns the optional user id into an owner and hands
 * over a connection, a service function does the work, and answer converts the result or the store
 * error into the reply. The affinity read goes through the blocking pool, and the icon commands
 * also need the profile's icon folder.
 */
#include "commands/app_entries_commands.hpp"

#include "commands/local_store_frame.hpp"
#include "database/profile_paths.hpp"
#include "commands/record_args.hpp"
#include "services/app_entries_service.hpp"
#include "services/app_icons_service.hpp"
#include "services/checkpoint_rules.hpp"

namespace zendaro {

namespace {

using OptText = std::optional<std::string>;

// Names the affinity read for on_blocking_pool, the one piece of work here that is sent there.
constexpr std::string_view kAffinityLabel = "app affinity read";

// A segment's seconds fit between its start and end (with the slack); without an end only the
// cap applies. Checked before the body runs, so a refused segment stores nothing.
void refuse_unspanned_seconds(ArgReader& args, const AppEntryInsert& entry) {
  // A time that is absent and a time that does not parse both become empty here, so a malformed
  // text is not reported by this check; the limit is then worked out as if that end of the segment
  // had not been given.
  auto instant_ms = [](const std::optional<std::string>& text) -> std::optional<std::int64_t> {
    if (!text) return std::nullopt;
    auto parsed = time::parse_rfc3339(*text);
    if (!parsed) return std::nullopt;
    return time::to_epoch_ms(*parsed);
  };
  // With a start of 10:00:00 and an end of 10:05:00 in the same zone, the instants are 300000 ms
  // apart, so the limit rests on a span of 300 seconds.
  const std::int64_t limit = seconds_limit(instant_ms(entry.start_time), instant_ms(entry.end_time));
  // All four figures are held to the same limit. One refusal at most comes back, and its key is
  // the argument that gets the blame, so these strings have to stay the names the caller uses.
  if (auto refused = refuse_seconds({{"duration", entry.duration},
                                     {"productiveTime", entry.productive_time},
                                     {"idleTime", entry.idle_time},
                                     {"breakTime", entry.break_time}},
                                    limit))
    args.refuse(refused->key, seconds_refusal_message("segment", *refused));
}

// The pattern of the store commands below: the callback must use the owner it is given, not
// user_id, which may be empty. Capturing by reference is enough because the arguments belong to
// the caller and outlast this call.
Outcome insert_app_entry_local(CommandContext& context, const OptText& user_id, const AppEntryInsert& entry) {
  return answer(on_owner_connection(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner) {
    // The time is read inside the callback, so it is taken when the connection is at hand and not
    // when the arguments were parsed.
    return app_entries::insert_entry(connection, owner, entry, command_now(context));
  }), store_error_text);
}

Outcome get_app_entries_range_local(CommandContext& context, const OptText& user_id,
                                    const app_entry_repository::RangeFilter& filter) {
  return answer(on_owner_connection(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner) {
    return app_entries::entries_in_range(connection, owner, filter);
  }), store_error_text);
}

Outcome get_app_entries_summary_local(CommandContext& context, const OptText& user_id,
                                      const AppEntriesSummaryRequest& request) {
  return answer(on_owner_connection(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner) {
    return app_entries::summary(connection, owner, request);
  }), store_error_text);
}

Outcome get_app_project_affinity_local(CommandContext& context, const OptText& user_id,
                                       const AppAffinityRequest& request) {
  // The outer lambda copies context, user_id and request, so the pooled work does not lean on
  // references owned by the caller. The inner one may capture by reference, since it refers to
  // those copies.
  return on_blocking_pool(context, kAffinityLabel, [context, user_id, request] {
    return answer(on_owner_connection(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner) {
      return app_entries::project_affinity(connection, owner, request, command_now(context));
    }), store_error_text);
  });
}

Outcome get_app_icon_key_local(CommandContext& context, const OptText& user_id, const std::string& app_name,
                               const OptText& exe_path) {
  auto store = profile_store_of(context);
  if (!store) return std::unexpected(store.error().display());
  // The folder first: without it there is nowhere for the icon to go.
  auto dir = app_icons::app_icons_dir(**store);
  if (!dir) return std::unexpected(dir.error().display());
  // Unlike the folder, the lookup is optional at this level: without an app or without that state
  // a null pointer is handed on and the command still proceeds.
  std::shared_ptr<platform::AppIconLookup> lookup =
      context.app ? context.app->state<platform::AppIconLookup>() : nullptr;
  // IconFiles receives a bare pointer, so the shared_ptr above has to stay in scope until icon_key
  // has returned.
  const IconFiles files{*dir, lookup.get()};
  return answer(on_owner_connection(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner) {
    return app_icons::icon_key(connection, owner, app_name, exe_path, files, command_now(context));
  }), store_error_text);
}

// Takes no user id, because the folder is derived from the profile store alone and no owner or
// connection is involved.
Outcome get_app_icons_dir_local(CommandContext& context) {
  auto store = profile_store_of(context);
  if (!store) return std::unexpected(store.error().display());
  auto dir = app_icons::app_icons_dir(**store);
  if (!dir) return std::unexpected(dir.error().display());
  return nlohmann::ordered_json(db::path_text(*dir));
}

Outcome upsert_app_category_local(CommandContext& context, const OptText& user_id, const std::string& app_name,
                                  const std::string& category) {
  return answer(on_owner_connection(context, user_id, [&](db::SqliteConnection& connection, const std::string& owner) {
    return app_icons::upsert_category(connection, owner, app_name, category, command_now(context));
  }), store_error_text);
}

}  // namespace

Status register_app_entries_commands(Registry& registry) {
  const CommandEntry commands[] = {
      {"insert_app_entry_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         auto entry = read_args<AppEntryInsert>(args);
         // Has to follow read_args, since it judges the values read there. The parser still
         // returns a body after a refusal; it is the refusal noted in args that counts.
         refuse_unspanned_seconds(args, entry);
         return [user_id, entry](CommandContext& context) { return insert_app_entry_local(context, user_id, entry); };
       }},
      {"get_app_entries_range_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         app_entry_repository::RangeFilter filter;
         filter.project_id = args.opt_text("projectId");
         // Both days are required for a range, whereas the summary below takes them as optional
         // and requires a scope instead.
         filter.start_day = args.text("startDate");
         filter.end_day = args.text("endDate");
         filter.template_id = args.opt_text("templateId");
         // An absent flag counts as false. It travels beside template_id because an empty id alone
         // could not tell "no template filter" from "entries without a template".
         filter.template_is_null = args.opt_bool("templateIsNull").value_or(false);
         return [user_id, filter](CommandContext& context) {
           return get_app_entries_range_local(context, user_id, filter);
         };
       }},
      {"get_app_entries_summary_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         AppEntriesSummaryRequest request;
         request.project_id = args.opt_text("projectId");
         request.scope = args.text("scope");
         request.group_by_window = args.boolean("groupByWindow");
         // Passed on as optional values; whether a given scope can do without the days is not
         // decided in this parser.
         request.start_day = args.opt_text("startDate");
         request.end_day = args.opt_text("endDate");
         request.template_id = args.opt_text("templateId");
         request.template_is_null = args.opt_bool("templateIsNull").value_or(false);
         return [user_id, request](CommandContext& context) {
           return get_app_entries_summary_local(context, user_id, request);
         };
       }},
      {"get_app_project_affinity_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         AppAffinityRequest request;
         request.app_name = args.text("appName");
         request.current_project_id = args.opt_text("currentProjectId");
         request.exclude_time_entry_id = args.opt_text("excludeTimeEntryId");
         // No default is filled in here: an absent lookback stays empty all the way to
         // project_affinity.
         request.lookback_days = args.opt_int64("lookbackDays");
         return [user_id, request](CommandContext& context) {
           return get_app_project_affinity_local(context, user_id, request);
         };
       }},
      {"get_app_icon_key_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         auto app_name = args.text("appName");
         auto exe_path = args.opt_text("exePath");
         return [user_id, app_name, exe_path](CommandContext& context) {
           return get_app_icon_key_local(context, user_id, app_name, exe_path);
         };
       }},
      {"get_app_icons_dir_local",
       [](ArgReader&) -> CommandBody { return [](CommandContext& context) { return get_app_icons_dir_local(context); }; }},
      {"upsert_app_category_local",
       [](ArgReader& args) -> CommandBody {
         auto user_id = args.opt_text("userId");
         auto app_name = args.text("appName");
         auto category = args.text("category");
         return [user_id, app_name, category](CommandContext& context) {
           return upsert_app_category_local(context, user_id, app_name, category);
         };
       }},
  };
  return add_commands(registry, commands);
}

}  // namespace zendaro
