#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/sqlite.hpp"
#include "errors/error.hpp"

namespace zendaro {

// The only SQL of project_entries, the per-project totals rows. Every operation works on a
// connection the caller holds, inside the caller's transaction.
namespace project_totals_repository {

// A zeroed totals row for the project unless it has one (nothing for an unknown project).
Status ensure_row(db::SqliteConnection& connection, std::string_view project_id, std::string_view now);
// The totals row's parts as the sums of the project's time entries, leaving out entries whose
// seconds are out of range.
Status sum_entries(db::SqliteConnection& connection, std::string_view project_id, std::string_view now);
// The ids of the project's entries that sum_entries leaves out, in id order.
Result<std::vector<std::string>> out_of_range_entries(db::SqliteConnection& connection, std::string_view project_id);

// What pricing needs: the project's billing terms and its summed duration.
struct BillingTerms {
  std::optional<std::string> billing_method;
  std::optional<double> rate;
  std::int64_t duration_seconds = 0;
};
// None without the project or its totals row.
Result<std::optional<BillingTerms>> billing_terms(db::SqliteConnection& connection, std::string_view project_id);
Status set_pricing(db::SqliteConnection& connection, std::string_view project_id, std::optional<double> revenue,
                   std::optional<double> effective_hourly);
// The totals row's seconds (duration, productive, idle, break; NULL read as 0) and revenue, with
// the project's billing terms, for adding one checkpoint's deltas; none without the project or
// its totals row.
struct Totals {
  std::int64_t seconds[4] = {0, 0, 0, 0};
  std::optional<double> revenue;
  std::optional<std::string> billing_method;
  std::optional<double> rate;
};
Result<std::optional<Totals>> read_totals(db::SqliteConnection& connection, std::string_view project_id);
Status write_totals(db::SqliteConnection& connection, std::string_view project_id, const Totals& totals,
                    std::optional<double> effective_hourly, std::string_view now);
// Every entry of the project counts as rolled up: its roll-up columns take its parts. updated_at
// stays: this is bookkeeping, not a change the cloud should see.
Status mark_entries_counted(db::SqliteConnection& connection, std::string_view project_id);

}  // namespace project_totals_repository

}  // namespace zendaro
