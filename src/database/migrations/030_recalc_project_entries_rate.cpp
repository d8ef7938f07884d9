/*
 * Recomputes revenue and effective_hourly for the project totals from projects.rate, leaving the
 * summed times as they are.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m030_recalc_project_entries_rate() {
  // For 7200 seconds, an hourly rate of 50 gives revenue 100 and effective_hourly 50, while a
  // fixed rate of 900 gives 900 and 450. A NULL rate or another billing method clears both values
  // to NULL.
  return R"sql(
-- Price every totals row again from the single rate.
UPDATE project_entries SET
    revenue = (SELECT CASE
                   WHEN p.billing_method = 'hourly' AND p.rate IS NOT NULL
                       THEN (project_entries.duration / 3600.0) * p.rate
                   WHEN p.billing_method = 'fixed' AND p.rate IS NOT NULL
                       THEN p.rate
                   ELSE NULL END
               FROM projects p WHERE p.id = project_entries.project_id),
    effective_hourly = (SELECT CASE
                   WHEN p.billing_method = 'hourly' AND p.rate IS NOT NULL
                       THEN p.rate
                   WHEN p.billing_method = 'fixed' AND p.rate IS NOT NULL
                        AND project_entries.duration > 0
                       THEN p.rate / (project_entries.duration / 3600.0)
                   ELSE NULL END
               FROM projects p WHERE p.id = project_entries.project_id);
)sql";
}

}  // namespace zendaro::db::migrations
