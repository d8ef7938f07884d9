#include "services/retention_cleanup.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "services/project_rollups.hpp"

namespace zendaro {

Result<RetentionCutoff> retention_cutoff(std::int64_t retention_days, time::Timestamp now) {
  using Days = std::chrono::duration<std::int64_t, std::ratio<86400>>;
  const std::int64_t days = std::max<std::int64_t>(1, retention_days);
  // Whole days between now and the earliest instant the nanosecond clock holds; the difference
  // is taken unsigned because it can exceed the signed range.
  const auto since_min = static_cast<std::uint64_t>(now.time_since_epoch().count()) -
                         static_cast<std::uint64_t>(time::Timestamp::min().time_since_epoch().count());
  const std::uint64_t day_ns = std::chrono::duration_cast<time::Timestamp::duration>(Days{1}).count();
  if (static_cast<std::uint64_t>(days) > since_min / day_ns)
    return fail(Error::validation(fmt::format(fmt::runtime(kRetentionTooLong), retention_days)));
  return RetentionCutoff{days, now - std::chrono::duration_cast<time::Timestamp::duration>(Days{days})};
}

Result<CleanupResult> cleanup_retention(db::SqliteConnection& connection, std::string_view owner_id,
                                        std::int64_t retention_days, time::Timestamp now) {
  auto cut = retention_cutoff(retention_days, now);
  if (!cut) return fail(cut.error());
  CleanupResult result;
  result.retention_days = cut->days;
  result.cutoff_iso = time::format_offset(cut->cutoff);

  auto transaction = db::Transaction::begin(connection);
  if (!transaction) return fail(transaction.error());
  {
    // Closed entries only: the running one and those with no is_active stay. Their activity and
    // app rows go by cascade, and the delete triggers queue the tombstones for the cloud.
    auto remove = connection.prepare(
        "DELETE FROM time_entries WHERE user_id = ?1 AND is_active = 0 AND COALESCE(end_time, start_time) < ?2");
    if (!remove) return fail(remove.error());
    if (auto bound = remove->bind(1, owner_id); !bound) return fail(bound.error());
    if (auto bound = remove->bind(2, result.cutoff_iso); !bound) return fail(bound.error());
    if (auto done = remove->run(); !done) return fail(done.error());
    result.deleted_time_entries = connection.changes();
  }
  std::set<std::string> projects;
  {
    auto read = connection.prepare("SELECT id FROM projects WHERE user_id = ?1");
    if (!read) return fail(read.error());
    if (auto bound = read->bind(1, owner_id); !bound) return fail(bound.error());
    while (true) {
      auto row = read->step();
      if (!row) return fail(row.error());
      if (!*row) break;
      if (auto id = read->text(0)) projects.insert(std::move(*id));
    }
  }
  if (auto rebuilt = recompute_project_rollups(connection, projects, now); !rebuilt) return fail(rebuilt.error());
  {
    auto count = connection.prepare("SELECT COUNT(*) FROM projects WHERE user_id = ?1");
    if (!count) return fail(count.error());
    if (auto bound = count->bind(1, owner_id); !bound) return fail(bound.error());
    auto row = count->step();
    if (!row) return fail(row.error());
    result.recalculated_projects = *row ? count->int64(0) : 0;
  }
  if (auto committed = transaction->commit(); !committed) return fail(committed.error());
  return result;
}

}  // namespace zendaro
