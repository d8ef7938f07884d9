#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/sqlite.hpp"
#include "errors/error.hpp"
#include "models/app_entry.hpp"

namespace zendaro {

// All SQL of `app_entries` and the reads that sum it. Filters are fixed fragments chosen by
// which arguments are present; every value is bound.
namespace app_entry_repository {

// One INSERT with the fitted seconds; no read-back.
Status insert(db::SqliteConnection& connection, std::string_view id, std::string_view owner,
              const AppEntryInsert& entry, std::string_view stamp);

struct RangeFilter {
  std::string start_day;
  std::string end_day;
  std::optional<std::string> project_id;
  std::optional<std::string> template_id;
  bool template_is_null = false;
};
// Segments starting on a local day of the range, oldest first.
Result<std::vector<AppEntryRangeRow>> list_range(db::SqliteConnection& connection, std::string_view owner,
                                                 const RangeFilter& filter);

enum class SummaryDays { All, Today, Between };
struct SummaryFilter {
  bool group_by_window = false;
  std::optional<std::string> project_id;
  SummaryDays days = SummaryDays::All;
  std::string start_day;
  std::string end_day;
  std::optional<std::string> template_id;
  bool template_is_null = false;
};
// Groups by summed duration, largest first.
Result<std::vector<AppEntrySummary>> summarize(db::SqliteConnection& connection, std::string_view owner,
                                               const SummaryFilter& filter);
// The statement text the summary runs for a filter (the benchmark runs it bare).
std::string summary_sql(const SummaryFilter& filter);

// Productive seconds of one app per project since `since` (text comparison).
Result<std::vector<AppProjectSeconds>> app_seconds_by_project(db::SqliteConnection& connection,
                                                              std::string_view owner, std::string_view app_name,
                                                              std::string_view since,
                                                              const std::optional<std::string>& exclude_entry);
// Productive seconds of the project's time entries since `since`; 0 without any.
Result<std::int64_t> project_seconds_since(db::SqliteConnection& connection, std::string_view owner,
                                           std::string_view project_id, std::string_view since,
                                           const std::optional<std::string>& exclude_entry);

}  // namespace app_entry_repository

}  // namespace zendaro
