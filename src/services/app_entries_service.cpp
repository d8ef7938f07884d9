/*
 * Prepares app usage segments for the repository and reads them back as ranges, grouped sums and
 * seconds per project. Writes pass through fit_seconds(), so the parts of a segment and its
 * duration agree before they are stored. Reads turn a request into a filter or a start time, and
 * repository errors go back to the caller through fail(). Nothing is kept between calls; the
 * connection, the owner and, where needed, the current time come from the caller.
 */
#include "services/app_entries_service.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

#include "util/ids.hpp"

namespace zendaro::app_entries {

namespace {

constexpr std::string_view kTodayScope = "today";
constexpr std::int64_t kMaxLookbackDays = 365;

// Meant for operands that are not negative, as in fit_seconds(), because every overflow is
// answered with the largest value.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::numeric_limits<std::int64_t>::max();
  return sum;
}

}  // namespace

// Productive 30, idle 10 and break 0 with a duration of 60 leave 20 seconds uncovered, so idle
// becomes 30. With a duration of 20 the parts win and the duration becomes 40.
AppEntryInsert fit_seconds(AppEntryInsert entry) {
  entry.productive_time = std::max<std::int64_t>(entry.productive_time, 0);
  entry.idle_time = std::max<std::int64_t>(entry.idle_time, 0);
  entry.break_time = std::max<std::int64_t>(entry.break_time, 0);
  // Summed after the clamping, so a negative part cannot hide time that another part claims. It
  // also keeps the subtraction below from overflowing.
  const std::int64_t parts = saturating_add(saturating_add(entry.productive_time, entry.idle_time), entry.break_time);
  if (entry.duration > parts) {
    entry.idle_time = saturating_add(entry.idle_time, entry.duration - parts);
  } else {
    entry.duration = parts;
  }
  return entry;
}

Result<void> insert_entry(db::SqliteConnection& connection, const std::string& owner, const AppEntryInsert& entry,
                               time::Timestamp now) {
  // Works on a copy, so the caller's entry keeps its own numbers. Each call makes a new id, so
  // inserting the same entry twice is not recognised here as a repeat.
  const auto fitted = fit_seconds(entry);
  if (auto inserted = app_entry_repository::insert(connection, ids::new_uuid_v4(), owner, fitted,
                                                   time::format_offset(now));
      !inserted)
    return fail(inserted.error());
  return {};
}

Result<std::vector<AppEntryRangeRow>> entries_in_range(db::SqliteConnection& connection, const std::string& owner,
                                                            const app_entry_repository::RangeFilter& filter) {
  auto rows = app_entry_repository::list_range(connection, owner, filter);
  if (!rows) return fail(rows.error());
  return std::move(*rows);
}

app_entry_repository::SummaryFilter summary_filter(const AppEntriesSummaryRequest& request) {
  app_entry_repository::SummaryFilter filter;
  filter.group_by_window = request.group_by_window;
  filter.project_id = request.project_id;
  // One date alone is ignored and the scope decides. With neither both dates nor the today scope,
  // the filter keeps its default for days.
  if (request.start_day && request.end_day) {
    filter.days = app_entry_repository::SummaryDays::Between;
    filter.start_day = *request.start_day;
    filter.end_day = *request.end_day;
  } else if (request.scope == kTodayScope) {
    filter.days = app_entry_repository::SummaryDays::Today;
  }
  filter.template_id = request.template_id;
  filter.template_is_null = request.template_is_null;
  return filter;
}

Result<std::vector<AppEntrySummary>> summary(db::SqliteConnection& connection, const std::string& owner,
                                                  const AppEntriesSummaryRequest& request) {
  auto groups = app_entry_repository::summarize(connection, owner, summary_filter(request));
  if (!groups) return fail(groups.error());
  return std::move(*groups);
}

std::int64_t lookback_days(const std::optional<std::int64_t>& asked) {
  if (!asked) return kDefaultLookbackDays;
  return std::clamp<std::int64_t>(*asked, 1, kMaxLookbackDays);
}

Result<AppProjectAffinity> project_affinity(db::SqliteConnection& connection, const std::string& owner,
                                                 const AppAffinityRequest& request, time::Timestamp now) {
  AppProjectAffinity out;
  out.lookback_days = lookback_days(request.lookback_days);
  // The form the session clock writes start times in, so the text comparison orders instants.
  const std::string since = time::format_millis_z(now - std::chrono::seconds(out.lookback_days * 86'400));
  auto pairs = app_entry_repository::app_seconds_by_project(connection, owner, request.app_name, since,
                                                            request.exclude_time_entry_id);
  if (!pairs) return fail(pairs.error());
  out.app_seconds_by_project = std::move(*pairs);
  // Uses the same start and the same excluded entry as the query above, so the two results cover
  // the same window. Without a current project the field keeps its default, and a failure here
  // discards the pairs already read.
  if (request.current_project_id) {
    auto current = app_entry_repository::project_seconds_since(connection, owner, *request.current_project_id, since,
                                                               request.exclude_time_entry_id);
    if (!current) return fail(current.error());
    out.current_project_seconds = *current;
  }
  return out;
}

}  // namespace zendaro::app_entries
