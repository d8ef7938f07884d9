#include "repositories/app_entry_repository.hpp"

#include <fmt/format.h>

#include "models/cell_reads.hpp"
#include "repositories/bound_statement.hpp"
#include "repositories/seconds_bounds.hpp"
#include "util/log.hpp"

namespace zendaro::app_entry_repository {

namespace {

constexpr std::string_view kUncategorized = "Uncategorized";

constexpr std::string_view kInsert =
    "INSERT INTO app_entries (id, user_id, time_entry_id, project_id, app_name, window_title, icon_key, start_time, "
    "end_time, duration, productive_time, idle_time, break_time, avg_intensity, peak_intensity, created_at, "
    "updated_at, synced, sync_version) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?16, 0, 1)";

constexpr std::string_view kRangeSelect =
    "SELECT ae.id, ae.user_id, ae.project_id, ae.time_entry_id, ae.app_name, ae.window_title, ae.icon_key, "
    "ae.start_time, ae.end_time, ae.duration, ae.productive_time, ae.idle_time, ae.break_time, ae.avg_intensity, "
    "ae.peak_intensity FROM app_entries ae";
constexpr std::string_view kJoinEntry = " JOIN time_entries te ON te.id = ae.time_entry_id";
constexpr std::string_view kRangeDays =
    " WHERE ae.user_id = ?1 AND date(ae.start_time, 'localtime') BETWEEN ?2 AND ?3";
constexpr std::string_view kProjectIs = " AND ae.project_id = ?";
constexpr std::string_view kTemplateIs = " AND te.template_id = ?";
constexpr std::string_view kTemplateNull = " AND te.template_id IS NULL";
constexpr std::string_view kRangeOrder = " ORDER BY ae.start_time ASC";

// Sums leave out a segment with seconds out of range; the last column names one such segment of
// the group, so the answer is logged instead of failing every report that covers it.
std::string summary_select(std::string_view window_title) {
  using seconds_sql::bounded_sum;
  using seconds_sql::in_range;
  return fmt::format(
      "SELECT ae.project_id, ae.app_name, {} AS window_title, MAX(ae.icon_key) AS icon_key, "
      "{} AS duration, {} AS productive_time, {} AS idle_time, {} AS break_time, "
      "COUNT(*) AS open_count, MAX(acm.category) AS category, AVG(ae.avg_intensity) AS avg_intensity, "
      "MAX(ae.peak_intensity) AS peak_intensity, "
      "MIN(CASE WHEN NOT ({} AND {} AND {} AND {}) THEN ae.id END) AS out_of_range_id "
      "FROM app_entries ae LEFT JOIN app_category_map acm ON acm.user_id = ae.user_id AND acm.app_name = ae.app_name",
      window_title, bounded_sum("ae.duration"), bounded_sum("ae.productive_time"), bounded_sum("ae.idle_time"),
      bounded_sum("ae.break_time"), in_range("ae.duration"), in_range("ae.productive_time"),
      in_range("ae.idle_time"), in_range("ae.break_time"));
}
constexpr std::string_view kSummaryOwner = " WHERE ae.user_id = ?";
constexpr std::string_view kSummaryBetween = " AND date(ae.start_time, 'localtime') BETWEEN ? AND ?";
constexpr std::string_view kSummaryToday = " AND date(ae.start_time, 'localtime') = date('now', 'localtime')";
constexpr std::string_view kSummaryGroup = " GROUP BY {} ORDER BY duration DESC";

const std::string& app_seconds_by_project_sql() {
  static const std::string sql = fmt::format(
      "SELECT project_id, {} FROM app_entries "
      "WHERE user_id = ?1 AND app_name = ?2 AND start_time >= ?3 AND (?4 IS NULL OR time_entry_id <> ?4) "
      "GROUP BY project_id",
      seconds_sql::bounded_sum("productive_time"));
  return sql;
}
const std::string& project_seconds_since_sql() {
  static const std::string sql = fmt::format(
      "SELECT {} FROM time_entries "
      "WHERE user_id = ?1 AND project_id = ?2 AND start_time >= ?3 AND (?4 IS NULL OR id <> ?4)",
      seconds_sql::bounded_sum("productive_time"));
  return sql;
}

// Binds texts to ?1, ?2, ... in order: the filters' values, whose number follows the fragments.
Result<db::Statement> prepare_texts(db::SqliteConnection& connection, std::string_view sql,
                                    const std::vector<std::string_view>& values) {
  auto statement = connection.prepare(sql);
  if (!statement) return fail(statement.error());
  int index = 0;
  for (auto value : values) {
    if (auto bound = statement->bind(++index, value); !bound) return fail(bound.error());
  }
  return std::move(*statement);
}

Result<AppEntryRangeRow> map_range_row(const db::Statement& row) {
  AppEntryRangeRow out;
  struct Strict {
    int index;
    std::string_view name;
    std::string AppEntryRangeRow::*member;
  };
  static constexpr Strict kStrict[] = {
      {0, "id", &AppEntryRangeRow::id},
      {1, "user_id", &AppEntryRangeRow::user_id},
      {3, "time_entry_id", &AppEntryRangeRow::time_entry_id},
      {4, "app_name", &AppEntryRangeRow::app_name},
      {7, "start_time", &AppEntryRangeRow::start_time},
  };
  for (const auto& column : kStrict) {
    auto value = cells::text({row.cell(column.index), column.index, column.name});
    if (!value) return fail(value.error());
    out.*column.member = std::move(*value);
  }
  out.project_id = cells::text_or_none(row.cell(2));
  out.window_title = cells::text_or_none(row.cell(5));
  out.icon_key = cells::text_or_none(row.cell(6));
  out.end_time = cells::text_or_none(row.cell(8));
  out.duration = cells::integer_or(row.cell(9), 0);
  out.productive_time = cells::integer_or(row.cell(10), 0);
  out.idle_time = cells::integer_or(row.cell(11), 0);
  out.break_time = cells::integer_or(row.cell(12), 0);
  out.avg_intensity = cells::real_or_none(row.cell(13));
  out.peak_intensity = cells::real_or_none(row.cell(14));
  return out;
}

Result<AppEntrySummary> map_summary_row(const db::Statement& row) {
  AppEntrySummary out;
  auto app = cells::text({row.cell(1), 1, "app_name"});
  if (!app) return fail(app.error());
  out.app_name = std::move(*app);
  out.project_id = cells::text_or_none(row.cell(0));
  out.window_title = cells::text_or_none(row.cell(2));
  out.icon_key = cells::text_or_none(row.cell(3));
  out.duration = cells::integer_or(row.cell(4), 0);
  out.productive_time = cells::integer_or(row.cell(5), 0);
  out.idle_time = cells::integer_or(row.cell(6), 0);
  out.break_time = cells::integer_or(row.cell(7), 0);
  out.open_count = cells::integer_or(row.cell(8), 0);
  out.category = cells::text_or_none(row.cell(9)).value_or(std::string(kUncategorized));
  out.avg_intensity = cells::real_or_none(row.cell(10));
  out.peak_intensity = cells::real_or_none(row.cell(11));
  if (auto skipped = cells::text_or_none(row.cell(12)))
    log::error("[APP_ENTRIES] App entry {} holds seconds out of range; left out of the sums", *skipped);
  return out;
}

template <class Row, class Map>
Result<std::vector<Row>> collect(db::Statement& statement, Map map) {
  std::vector<Row> out;
  while (true) {
    auto more = statement.step();
    if (!more) return fail(more.error());
    if (!*more) return out;
    auto row = map(statement);
    if (!row) return fail(row.error());
    out.push_back(std::move(*row));
  }
}

bool wants_template(const std::optional<std::string>& template_id, bool template_is_null) {
  return template_id.has_value() || template_is_null;
}

void add_template(std::string& sql, std::vector<std::string_view>& values,
                  const std::optional<std::string>& template_id, bool template_is_null) {
  if (template_id) {
    sql += kTemplateIs;
    values.push_back(*template_id);
  } else if (template_is_null) {
    sql += kTemplateNull;
  }
}

}  // namespace

Status insert(db::SqliteConnection& connection, std::string_view id, std::string_view owner,
              const AppEntryInsert& entry, std::string_view stamp) {
  auto ran = run_bound(connection, kInsert, id, owner, entry.time_entry_id, entry.project_id, entry.app_name,
                       entry.window_title, entry.icon_key, entry.start_time, entry.end_time, entry.duration,
                       entry.productive_time, entry.idle_time, entry.break_time, entry.avg_intensity,
                       entry.peak_intensity, stamp);
  if (!ran) return fail(ran.error());
  return {};
}

Result<std::vector<AppEntryRangeRow>> list_range(db::SqliteConnection& connection, std::string_view owner,
                                                 const RangeFilter& filter) {
  std::string sql(kRangeSelect);
  if (wants_template(filter.template_id, filter.template_is_null)) sql += kJoinEntry;
  sql += kRangeDays;
  std::vector<std::string_view> values{owner, filter.start_day, filter.end_day};
  if (filter.project_id) {
    sql += kProjectIs;
    values.push_back(*filter.project_id);
  }
  add_template(sql, values, filter.template_id, filter.template_is_null);
  sql += kRangeOrder;
  auto statement = prepare_texts(connection, sql, values);
  if (!statement) return fail(statement.error());
  return collect<AppEntryRangeRow>(*statement, map_range_row);
}

std::string summary_sql(const SummaryFilter& filter) {
  std::string sql = summary_select(filter.group_by_window ? "ae.window_title" : "NULL");
  if (wants_template(filter.template_id, filter.template_is_null)) sql += kJoinEntry;
  sql += kSummaryOwner;
  if (filter.project_id) sql += kProjectIs;
  if (filter.days == SummaryDays::Between) sql += kSummaryBetween;
  if (filter.days == SummaryDays::Today) sql += kSummaryToday;
  if (filter.template_id) {
    sql += kTemplateIs;
  } else if (filter.template_is_null) {
    sql += kTemplateNull;
  }
  sql += fmt::format(fmt::runtime(kSummaryGroup),
                     filter.group_by_window ? "ae.project_id, ae.app_name, ae.window_title" : "ae.project_id, ae.app_name");
  return sql;
}

Result<std::vector<AppEntrySummary>> summarize(db::SqliteConnection& connection, std::string_view owner,
                                               const SummaryFilter& filter) {
  // Values in the order summary_sql appends their fragments.
  std::vector<std::string_view> values{owner};
  if (filter.project_id) values.push_back(*filter.project_id);
  if (filter.days == SummaryDays::Between) {
    values.push_back(filter.start_day);
    values.push_back(filter.end_day);
  }
  if (filter.template_id) values.push_back(*filter.template_id);
  auto statement = prepare_texts(connection, summary_sql(filter), values);
  if (!statement) return fail(statement.error());
  return collect<AppEntrySummary>(*statement, map_summary_row);
}

Result<std::vector<AppProjectSeconds>> app_seconds_by_project(db::SqliteConnection& connection,
                                                              std::string_view owner, std::string_view app_name,
                                                              std::string_view since,
                                                              const std::optional<std::string>& exclude_entry) {
  auto statement = prepare_bound(connection, app_seconds_by_project_sql(), owner, app_name, since, exclude_entry);
  if (!statement) return fail(statement.error());
  return collect<AppProjectSeconds>(*statement, [](const db::Statement& row) -> Result<AppProjectSeconds> {
    auto project = cells::optional_text({row.cell(0), 0, "project_id"});
    if (!project) return fail(project.error());
    auto seconds = cells::integer({row.cell(1), 1, "seconds"});
    if (!seconds) return fail(seconds.error());
    return AppProjectSeconds{std::move(*project), *seconds};
  });
}

Result<std::int64_t> project_seconds_since(db::SqliteConnection& connection, std::string_view owner,
                                           std::string_view project_id, std::string_view since,
                                           const std::optional<std::string>& exclude_entry) {
  auto statement = prepare_bound(connection, project_seconds_since_sql(), owner, project_id, since, exclude_entry);
  if (!statement) return fail(statement.error());
  auto found = statement->step();
  if (!found) return fail(found.error());
  if (!*found) return std::int64_t{0};
  return cells::integer({statement->cell(0), 0, "seconds"});
}

}  // namespace zendaro::app_entry_repository
