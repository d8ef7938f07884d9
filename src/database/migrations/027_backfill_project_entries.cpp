/*
 * Gives each project a totals row, sums its sessions into it, prices it, and then marks those
 * sessions as counted. The statements build on each other: pricing reads the duration that the
 * previous update stored.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

std::string_view m027_backfill_project_entries() {
  // The 3600.0 forces fractional hours. With 5400 seconds at an hourly_rate of 80, revenue is 1.5
  // x 80 = 120 and effective_hourly is 80. A fixed_price of 600 over the same time gives revenue
  // 600 and effective_hourly 400; with no time tracked the latter stays NULL, which avoids
  // dividing by zero. The last update copies each session's counters into its rollup columns, so a
  // later checkpoint can tell what the totals already include. Both price columns must still
  // exist, so this has to run before projects is reduced to one rate.
  return R"sql(
-- One totals row per project, filled from its sessions and priced by its billing method:
-- hourly = hours x rate (effective hourly = rate); fixed = the price (effective hourly =
-- price / hours once time is tracked); otherwise no revenue.
INSERT OR IGNORE INTO project_entries (
    id, project_id, duration, productive_time, idle_time, break_time, revenue, effective_hourly,
    created_at, updated_at)
SELECT lower(hex(randomblob(16))), id, 0, 0, 0, 0, NULL, NULL, datetime('now'), datetime('now')
FROM projects;

UPDATE project_entries SET
    duration = (SELECT COALESCE(SUM(te.duration), 0) FROM time_entries te
                WHERE te.project_id = project_entries.project_id),
    productive_time = (SELECT COALESCE(SUM(te.productive_time), 0) FROM time_entries te
                       WHERE te.project_id = project_entries.project_id),
    idle_time = (SELECT COALESCE(SUM(te.idle_time), 0) FROM time_entries te
                 WHERE te.project_id = project_entries.project_id),
    break_time = (SELECT COALESCE(SUM(te.break_time), 0) FROM time_entries te
                  WHERE te.project_id = project_entries.project_id),
    updated_at = datetime('now');

UPDATE project_entries SET
    revenue = (SELECT CASE
                   WHEN p.billing_method = 'hourly' AND p.hourly_rate IS NOT NULL
                       THEN (project_entries.duration / 3600.0) * p.hourly_rate
                   WHEN p.billing_method = 'fixed' AND p.fixed_price IS NOT NULL
                       THEN p.fixed_price
                   ELSE NULL END
               FROM projects p WHERE p.id = project_entries.project_id),
    effective_hourly = (SELECT CASE
                   WHEN p.billing_method = 'hourly' AND p.hourly_rate IS NOT NULL
                       THEN p.hourly_rate
                   WHEN p.billing_method = 'fixed' AND p.fixed_price IS NOT NULL
                        AND project_entries.duration > 0
                       THEN p.fixed_price / (project_entries.duration / 3600.0)
                   ELSE NULL END
               FROM projects p WHERE p.id = project_entries.project_id);

UPDATE time_entries SET
    rollup_duration = COALESCE(duration, 0),
    rollup_productive_time = COALESCE(productive_time, 0),
    rollup_idle_time = COALESCE(idle_time, 0),
    rollup_break_time = COALESCE(break_time, 0);
)sql";
}

}  // namespace zendaro::db::migrations
