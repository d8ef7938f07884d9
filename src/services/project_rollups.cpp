/*
 * Rebuilds the totals of projects and prices them. For each project, recompute_project_rollups
 * sums the entries, logs those left out, prices the result through price_project and marks the
 * entries as counted last. The first failure ends the run with earlier projects already written,
 * so the caller needs a transaction around it.
 */
#include "services/project_rollups.hpp"

#include <fmt/format.h>

#include "repositories/project_totals_repository.hpp"
#include "util/log.hpp"

namespace zendaro {

namespace {

// Takes the duration from the stored terms, not from an argument, so it has to run after the
// entries have been summed.
Status price(db::SqliteConnection& connection, const std::string& id) {
  auto terms = project_totals_repository::billing_terms(connection, id);
  if (!terms) return fail(terms.error());
  if (!*terms) return {};  // no project or no totals row: nothing to price
  const ProjectPricing pricing = price_project((*terms)->billing_method, (*terms)->rate, (*terms)->duration_seconds);
  return project_totals_repository::set_pricing(connection, id, pricing.revenue, pricing.effective_hourly);
}

}  // namespace

// 5400 seconds hourly at 80 give revenue 120 and an effective rate of 80. A fixed fee of 300 over
// the same time gives 300 and 300 / 1.5 = 200; with no time tracked the fee still counts as
// revenue, but there is no hourly figure. A missing method or rate, or any other method, leaves
// both empty.
ProjectPricing price_project(const std::optional<std::string>& billing_method, std::optional<double> rate,
                             std::int64_t duration_seconds) {
  if (!billing_method || !rate) return {};
  const double hours = static_cast<double>(duration_seconds) / 3600.0;
  // Seconds times rate, then one division: 0 s is exactly 0, and whole hours come out exact.
  if (*billing_method == "hourly") return {static_cast<double>(duration_seconds) * *rate / 3600.0, *rate};
  if (*billing_method == "fixed") {
    if (hours > 0) return {*rate, *rate / hours};
    return {*rate, std::nullopt};
  }
  return {};
}

Status recompute_project_rollups(db::SqliteConnection& connection, const std::set<std::string>& project_ids,
                                 time::Timestamp now) {
  if (project_ids.empty()) return {};
  const std::string stamp = time::format_offset(now);
  for (const auto& id : project_ids) {
    if (auto done = project_totals_repository::ensure_row(connection, id, stamp); !done) return done;
    if (auto done = project_totals_repository::sum_entries(connection, id, stamp); !done) return done;
    auto skipped = project_totals_repository::out_of_range_entries(connection, id);
    if (!skipped) return fail(skipped.error());
    // An entry out of range is reported but does not stop the rebuild.
    for (const auto& entry : *skipped) log::error("{}", fmt::format(fmt::runtime(kOutOfRangeEntryLine), entry, id));
    if (auto done = price(connection, id); !done) return done;
    if (auto done = project_totals_repository::mark_entries_counted(connection, id); !done) return done;
  }
  return {};
}

}  // namespace zendaro
