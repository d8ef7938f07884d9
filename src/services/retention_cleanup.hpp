#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

}  // namespace zendaro
