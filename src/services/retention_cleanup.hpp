#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "database/sqlite.hpp"
#include "errors/error.hpp"
#include "util/time.hpp"

namespace zendaro {

// "{}": the days asked for.
inline constexpr std::string_view kRetentionTooLong =
    "Retention of {} days reaches before the earliest date the app can handle";

struct RetentionCutoff {
  std::int64_t days = 1;  // what was actually used: at least 1
  time::Timestamp cutoff;
};

// now minus the days (at least one). Days that would carry the cutoff past the time library's
// range are refused instead of wrapping around to a cutoff in the future, which would delete
// every closed entry.
Result<RetentionCutoff> retention_cutoff(std::int64_t retention_days, time::Timestamp now);

struct CleanupResult {
  std::int64_t retention_days = 1;
  std::string cutoff_iso;
  std::int64_t deleted_time_entries = 0;
  std::int64_t recalculated_projects = 0;
};

// Deletes the owner's closed time entries that ended (or, without an end, started) before the
// cutoff, with their activity and app rows, and rebuilds every project's totals, all in one
// transaction on a connection the caller holds.
Result<CleanupResult> cleanup_retention(db::SqliteConnection& connection, std::string_view owner_id,
                                        std::int64_t retention_days, time::Timestamp now);

}  // namespace zendaro
