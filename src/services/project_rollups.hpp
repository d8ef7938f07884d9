#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "database/sqlite.hpp"
#include "errors/error.hpp"
#include "util/time.hpp"

namespace zendaro {

// Logged for each entry the totals leave out: "{entry}" of project "{project}".
inline constexpr std::string_view kOutOfRangeEntryLine =
    "[PROJECT_TOTALS] Time entry {} of project {} holds seconds out of range; left out of the totals";

// Revenue and effective hourly rate of one project's totals, from its billing terms.
struct ProjectPricing {
  std::optional<double> revenue;
  std::optional<double> effective_hourly;
  bool operator==(const ProjectPricing&) const = default;
};
ProjectPricing price_project(const std::optional<std::string>& billing_method, std::optional<double> rate,
                             std::int64_t duration_seconds);

// Rebuilds the totals rows of the given projects from their time entries and marks every entry
// as counted (its roll-up columns = its parts), so the next checkpoint adds only new time.
// Opens no transaction: the writes commit or roll back with the caller's. Touches no synced
// row's updated_at, so it queues nothing for the cloud.
Status recompute_project_rollups(db::SqliteConnection& connection, const std::set<std::string>& project_ids,
                                 time::Timestamp now);

}  // namespace zendaro
