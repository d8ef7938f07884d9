#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/sqlite.hpp"
#include "models/app_entry.hpp"
#include "repositories/app_entry_repository.hpp"
#include "errors/error.hpp"
#include "util/time.hpp"

namespace zendaro {

struct AppEntriesSummaryRequest {
  std::optional<std::string> project_id;
  std::string scope;
  bool group_by_window = false;
  std::optional<std::string> start_day;
  std::optional<std::string> end_day;
  std::optional<std::string> template_id;
  bool template_is_null = false;
};

struct AppAffinityRequest {
  std::string app_name;
  std::optional<std::string> current_project_id;
  std::optional<std::string> exclude_time_entry_id;
  std::optional<std::int64_t> lookback_days;
};

// App usage segments on the owner's locked profile connection: the session clock's insert, the
// range read and the two read-only sums over them.
namespace app_entries {

inline constexpr std::int64_t kDefaultLookbackDays = 60;

// Negative parts become 0; time the parts do not cover counts as idle, and a duration below
// their sum is raised to it (saturating at the largest 64-bit value).
AppEntryInsert fit_seconds(AppEntryInsert entry);
Result<void> insert_entry(db::SqliteConnection& connection, const std::string& owner, const AppEntryInsert& entry,
                               time::Timestamp now);
Result<std::vector<AppEntryRangeRow>> entries_in_range(db::SqliteConnection& connection, const std::string& owner,
                                                            const app_entry_repository::RangeFilter& filter);

// Both dates win over the scope; only the exact scope "today" limits to today.
app_entry_repository::SummaryFilter summary_filter(const AppEntriesSummaryRequest& request);
Result<std::vector<AppEntrySummary>> summary(db::SqliteConnection& connection, const std::string& owner,
                                                  const AppEntriesSummaryRequest& request);

// Absent: 60; otherwise clamped to 1..365.
std::int64_t lookback_days(const std::optional<std::int64_t>& asked);
Result<AppProjectAffinity> project_affinity(db::SqliteConnection& connection, const std::string& owner,
                                                 const AppAffinityRequest& request, time::Timestamp now);

}  // namespace app_entries

}  // namespace zendaro
