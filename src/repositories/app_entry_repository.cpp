/*
 * Writes app segments and answers the range, summary and productive-seconds queries over them.
 * Fixed statements number their parameters, while the filtered ones are assembled from fragments,
 * and their values are bound in the order the fragments were appended. For the summary, the text
 * comes from summary_sql and the values from summarize, so the two must test the filter in the
 * same sequence. Rows are read by column position, which ties each select list to the field order
 * of its record.
 */
#include "repositories/app_entry_repository.hpp"

#include <fmt/format.h>

#include "models/cell_reads.hpp"
#include "repositories/bound_statement.hpp"
#include "repositories/seconds_bounds.hpp"
#include "util/log.hpp"

namespace zendaro::app_entry_repository {

namespace {

using record_fields::select_list;

// id and user_id, the segment's columns, then the stamp for created_at and updated_at.
const std::string& insert_sql() {
  // Parameters 1 and 2 are the id and owner, so column i takes ?(i + 3). With four segment columns
  // these are ?3 to ?6 and the stamp is ?7, used for both created_at and updated_at.
  static const std::string sql = [] {
    const auto columns = record_fields::column_names<AppEntryInsert>(kInserted);
    std::string names = "id, user_id", params = "?1, ?2";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      names += fmt::format(", {}", columns[i]);
      params += fmt::format(", ?{}", i + 3);
    }
    return fmt::format(
        "INSERT INTO app_entries ({}, created_at, updated_at, synced, sync_version) VALUES ({}, ?{}, ?{}, 0, 1)", names,
        params, columns.size() + 3, columns.size() + 3);
  }();
  return sql;
}

const std::string& range_select() {
  static const std::string sql =
      fmt::format("SELECT {} FROM app_entries ae", select_list<AppEntryRangeRow>("ae."));
  return sql;
}
// An inner join, so a segment without a matching time entry drops out under either template
// filter, the IS NULL one included.
constexpr std::string_view kJoinEntry = " JOIN time_entries te ON te.id = ae.time_entry_id";
// The local day of a start is less than two days off the day its text begins with, whatever
// offsets it was written and is read in: the bounds on start_time let the owner's start index
// serve the range, and the local-day test keeps the answer exact.
constexpr std::string_view kRangeDays =
    " WHERE ae.user_id = ?1 AND ae.start_time >= date(?2, '-2 day') AND ae.start_time < date(?3, '+3 day')"
    " AND date(ae.start_time, 'localtime') BETWEEN ?2 AND ?3";
// A bare ? takes the number after the highest one used so far. Behind the ?1 to ?3 of kRangeDays
// it becomes ?4, so the same fragment serves both the range and the summary.
constexpr std::string_view kProjectIs = " AND ae.project_id = ?";
constexpr std::string_view kTemplateIs = " AND te.template_id = ?";
constexpr std::string_view kTemplateNull = " AND te.template_id IS NULL";
constexpr std::string_view kRangeOrder = " ORDER BY ae.start_time ASC";

// Sums leave out a segment with seconds out of range; the last column names one such segment of
// the group, so the answer is logged instead of failing every report that covers it.
std::string summary_select(std::string_view window_title) {
  using seconds_sql::bounded_sum;
  using seconds_sql::in_range;
  // window_title is spliced in as SQL text, not bound, so it has to be a column name or the
  // literal NULL. The category join adds no duplicates to the sums because app_category_map holds
  // one row per owner and app name, and being a LEFT JOIN it keeps apps without a category.
  // Segments left out of the sums still count in open_count and in the intensity columns.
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
// Takes two values, the first and last day, both inclusive.
constexpr std::string_view kSummaryBetween = " AND date(ae.start_time, 'localtime') BETWEEN ? AND ?";
// SQLite works out the current day when the statement runs, so this fragment takes no value.
constexpr std::string_view kSummaryToday = " AND date(ae.start_time, 'localtime') = date('now', 'localtime')";
// The placeholder receives the grouping columns in summary_sql. The ordering uses the duration
// alias, which is the bounded sum and not a single segment's seconds.
constexpr std::string_view kSummaryGroup = " GROUP BY {} ORDER BY duration DESC";

const std::string& app_seconds_by_project_sql() {
  // A NULL ?4 switches the exclusion off, so one text serves calls with and without an entry to
  // leave out.
  static const std::string sql = fmt::format(
      "SELECT project_id, {} FROM app_entries "
      "WHERE user_id = ?1 AND app_name = ?2 AND start_time >= ?3 AND (?4 IS NULL OR time_entry_id <> ?4) "
      "GROUP BY project_id",
      seconds_sql::bounded_sum("productive_time"));
  return sql;
}
const std::string& project_seconds_since_sql() {
  // An aggregate without GROUP BY yields one row even when no time entry matches, so the caller
  // reads a single cell.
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

// The sums' row, and a log line for the segment the last column names.
Result<AppEntrySummary> map_summary_row(const db::Statement& row) {
  auto out = read_fields<AppEntrySummary>(row);
  if (!out) return fail(out.error());
  // out_of_range_id sits right behind the record's fields: twelve columns fill cells 0 to 11 and
  // this is cell 12. A column added to the select must also be added to the record at the same
  // position, or this reads the wrong cell. The cell is NULL when all segments of the group are in
  // range.
  if (auto skipped = cells::text_or_none(row.cell(static_cast<int>(kAppEntrySummaryFields.size()))))
    log::error("[APP_ENTRIES] App entry {} holds seconds out of range; left out of the sums", *skipped);
  return out;
}

// Tells whether the query needs kJoinEntry. The template fragments name the alias te, which exists
// only with that join.
bool wants_template(const std::optional<std::string>& template_id, bool template_is_null) {
  return template_id.has_value() || template_is_null;
}

// Appends the text and its value together so they cannot drift apart. A given id wins over
// template_is_null, and the NULL test binds nothing.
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
  auto values = record_fields::sql_values(entry, kInserted);
  if (!values) return fail(values.error());
  auto statement = prepare_bound(connection, insert_sql(), id, owner);
  if (!statement) return fail(statement.error());
  // Starts at 3, behind the id and owner. The stamp then goes to size + 3, the number insert_sql
  // gave it, because both sides select fields by kInserted.
  Status bound = bind_values(*statement, *values, 3);
  if (bound) bound = statement->bind(static_cast<int>(values->size()) + 3, stamp);
  if (!bound) return bound;
  return statement->run();
}

// For local days 10 to 12 of a month, the index bounds admit start texts from day 8 up to but not
// including day 15, and the local-day test then narrows them to the exact range.
Result<std::vector<AppEntryRangeRow>> list_range(db::SqliteConnection& connection, std::string_view owner,
                                                 const RangeFilter& filter) {
  std::string sql = range_select();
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
  return collect_rows<AppEntryRangeRow>(*statement);
}

// The join has to precede the WHERE, and the conditions follow as owner, project, days, template.
// summarize pushes its values in that sequence, so a fragment moved or added here needs the same
// change there.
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

// With a project, a Between range and a template id, the values land as owner ?1, project ?2,
// start day ?3, end day ?4 and template ?5. Today and the NULL template test add none.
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
  return collect_rows<AppEntrySummary>(*statement, map_summary_row);
}

// Binds in the order of the numbered text: owner, app name, since, then the entry to exclude, with
// an empty optional meaning that no entry is excluded.
Result<std::vector<AppProjectSeconds>> app_seconds_by_project(db::SqliteConnection& connection,
                                                              std::string_view owner, std::string_view app_name,
                                                              std::string_view since,
                                                              const std::optional<std::string>& exclude_entry) {
  auto statement = prepare_bound(connection, app_seconds_by_project_sql(), owner, app_name, since, exclude_entry);
  if (!statement) return fail(statement.error());
  return collect_rows<AppProjectSeconds>(*statement);
}

Result<std::int64_t> project_seconds_since(db::SqliteConnection& connection, std::string_view owner,
                                           std::string_view project_id, std::string_view since,
                                           const std::optional<std::string>& exclude_entry) {
  auto statement = prepare_bound(connection, project_seconds_since_sql(), owner, project_id, since, exclude_entry);
  if (!statement) return fail(statement.error());
  // The single cell is read as an integer, and a failed read is returned as a failure, not as 0.
  auto seconds = find_one<std::int64_t>(
      *statement, [](const db::Statement& row) { return cells::integer({row.cell(0), 0, "seconds"}); });
  if (!seconds) return fail(seconds.error());
  return seconds->value_or(0);
}

}  // namespace zendaro::app_entry_repository
