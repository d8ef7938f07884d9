/*
 * Pins how retention_cutoff turns a number of days and a fixed instant into a cutoff. A count
 * below one is raised to one day, a larger one is used as given, and a span that cannot be held is
 * refused with an error naming the days asked for.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <limits>

#include "services/retention_cleanup.hpp"

using namespace zendaro;

TEST(RetentionCleanupTest, CutoffDays) {
  const auto now = time::parse_rfc3339("2025-03-10T12:00:00.250Z").value();
  struct Case {
    std::int64_t asked;
    std::int64_t used;
    const char* cutoff;
  } cases[] = {
      {0, 1, "2025-03-09T12:00:00.250+00:00"},
      {-5, 1, "2025-03-09T12:00:00.250+00:00"},
      {std::numeric_limits<std::int64_t>::min(), 1, "2025-03-09T12:00:00.250+00:00"},
      {30, 30, "2025-02-08T12:00:00.250+00:00"},
      {100000, 100000, "1751-05-26T12:00:00.250+00:00"},
      // The longest span a nanosecond duration holds.
      {106751, 106751, "1732-11-30T12:00:00.250+00:00"},
  };
  for (const auto& c : cases) {
    const auto cut = retention_cutoff(c.asked, now);
    ASSERT_TRUE(cut) << c.asked;
    EXPECT_EQ(cut->days, c.used);
    EXPECT_EQ(time::format_offset(cut->cutoff), c.cutoff) << c.asked;
  }

  // A signed 64-bit count of nanoseconds reaches about 106751.99 days, so 106752 is the first
  // whole number that overflows. 126909 days before this now still falls in 1677, just after the
  // earliest instant.
  for (std::int64_t asked : {std::int64_t{1} << 40, std::numeric_limits<std::int64_t>::max(), std::int64_t{200000},
                            // Past the duration's range but still after the earliest instant: both
                            // ends of that band for this now.
                            std::int64_t{106752}, std::int64_t{126909}}) {
    const auto cut = retention_cutoff(asked, now);
    ASSERT_FALSE(cut) << asked;
    EXPECT_EQ(cut.error().display(),
              fmt::format("Validation error: Retention of {} days reaches before the earliest date the app can handle",
                          asked));
  }
}
