/*
 * Removes an owner's closed entries older than a retention period and brings the project totals
 * back in line with what remains. The cutoff is worked out and range-checked before the
 * transaction begins, so a refused period touches no row. A step that fails returns its error
 * before commit is reached.
 */
#include "services/retention_cleanup.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "repositories/retention_repository.hpp"
#include "services/project_rollups.hpp"

namespace zendaro {

Result<RetentionCutoff> retention_cutoff(std::int64_t retention_days, time::Timestamp now) {
  using Days = std::chrono::duration<std::int64_t, std::ratio<86400>>;
  // Zero and negative periods count as one day: -5 becomes 1.
  const std::int64_t days = std::max<std::int64_t>(1, retention_days);
  // Whole days between now and the earliest instant the nanosecond clock holds; the difference
  // is taken unsigned because it can exceed the signed range.
  const auto since_min = static_cast<std::uint64_t>(now.time_since_epoch().count()) -
                         static_cast<std::uint64_t>(time::Timestamp::min().time_since_epoch().count());
  const std::uint64_t day_ns = std::chrono::duration_cast<time::Timestamp::duration>(Days{1}).count();
  // The days are also turned into one nanosecond duration, which holds fewer days than lie
  // between now and the earliest instant.
  const auto duration_days = static_cast<std::uint64_t>(time::Timestamp::duration::max().count()) / day_ns;
  // The smaller bound decides. With 64-bit nanoseconds a duration holds 106,751 whole days, which
  // is the limit for a now at or after the clock's epoch, so 106,752 is refused. Passing this test
  // is what keeps the conversion and subtraction below from overflowing.
  if (static_cast<std::uint64_t>(days) > std::min(since_min / day_ns, duration_days))
    return fail(Error::validation(fmt::format(fmt::runtime(kRetentionTooLong), retention_days)));
  return RetentionCutoff{days, now - std::chrono::duration_cast<time::Timestamp::duration>(Days{days})};
}

Result<CleanupResult> cleanup_retention(db::SqliteConnection& connection, std::string_view owner_id,
                                        std::int64_t retention_days, time::Timestamp now) {
  auto cut = retention_cutoff(retention_days, now);
  if (!cut) return fail(cut.error());
  CleanupResult result;
  // Reports the days after the minimum was applied, which can differ from the number asked for.
  result.retention_days = cut->days;
  result.cutoff_iso = time::format_offset(cut->cutoff);

  auto transaction = db::Transaction::begin(connection);
  if (!transaction) return fail(transaction.error());
  auto deleted = retention_repository::delete_closed_entries_before(connection, owner_id, result.cutoff_iso);
  if (!deleted) return fail(deleted.error());
  result.deleted_time_entries = *deleted;
  // Read after the deletion and for the owner as a whole, so the rebuild is not limited to
  // projects that lost an entry.
  auto projects = retention_repository::project_ids(connection, owner_id);
  if (!projects) return fail(projects.error());
  if (auto rebuilt = recompute_project_rollups(connection, *projects, now); !rebuilt) return fail(rebuilt.error());
  auto counted = retention_repository::project_count(connection, owner_id);
  if (!counted) return fail(counted.error());
  result.recalculated_projects = *counted;
  if (auto committed = transaction->commit(); !committed) return fail(committed.error());
  return result;
}

}  // namespace zendaro
