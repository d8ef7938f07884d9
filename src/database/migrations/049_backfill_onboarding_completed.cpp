/*
 * Marks the first-run journey as completed where time entries exist; an installation without any
 * gets no change.
 */
#include "database/migrations/catalog.hpp"

namespace zendaro::db::migrations {

// A row already there keeps its current_screen and started_at; just completed and updated_at
// change.
std::string_view m049_backfill_onboarding_completed() {
  return R"sql(
-- Someone who already tracked time has been through the app; do not send them through the
-- first-run journey again.
INSERT INTO onboarding_progress (id, current_screen, completed, started_at, updated_at)
SELECT 1, 'tracking', 1, datetime('now'), datetime('now')
WHERE EXISTS (SELECT 1 FROM time_entries)
ON CONFLICT(id) DO UPDATE SET completed = 1, updated_at = datetime('now');
)sql";
}

}  // namespace zendaro::db::migrations
