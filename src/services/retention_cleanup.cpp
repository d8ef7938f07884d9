#include "services/retention_cleanup.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace zendaro {

Result<RetentionCutoff> retention_cutoff(std::int64_t retention_days, time::Timestamp now) {
  using Days = std::chrono::duration<std::int64_t, std::ratio<86400>>;
  const std::int64_t days = std::max<std::int64_t>(1, retention_days);
  // Whole days between now and the earliest instant the nanosecond clock holds; the difference
  // is taken unsigned because it can exceed the signed range.
  const auto since_min = static_cast<std::uint64_t>(now.time_since_epoch().count()) -
                         static_cast<std::uint64_t>(time::Timestamp::min().time_since_epoch().count());
  const std::uint64_t day_ns = std::chrono::duration_cast<time::Timestamp::duration>(Days{1}).count();
  if (static_cast<std::uint64_t>(days) > since_min / day_ns) return fail(Error::validation(fmt::format(fmt::runtime(kRetentionTooLong), retention_days)));
  return RetentionCutoff{days, now - std::chrono::duration_cast<time::Timestamp::duration>(Days{days})};
}

}  // namespace zendaro
