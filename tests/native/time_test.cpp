/*
 * Checks conversion between nanosecond instants and their text, epoch-millisecond and local-day
 * forms. Expected instants are built from calendar fields with std::chrono, so they do not depend
 * on the parser under test. Tests about local days switch the process-wide TZ variable through a
 * guard that restores it when its scope ends. They concentrate on clock changes, where a day lasts
 * 23 or 25 hours or has no midnight at all.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "util/time.hpp"

using namespace zendaro;
using namespace std::chrono;

namespace {
// The fields are read as UTC, and ns is the part below one second: 500'000'000 means half a
// second.
time::Timestamp at(int y, unsigned m, unsigned d, int h, int mi, int s, std::int64_t ns = 0) {
  return sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{mi} + seconds{s} + nanoseconds{ns};
}

// Sets TZ for the test and puts the old zone back afterwards.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    // The old value is copied into a string at once, since setenv may overwrite the memory that
    // getenv points to.
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    // tzset makes the C library read TZ again, so local-time conversions from here on use the new
    // zone.
    tzset();
  }
  ~ZoneGuard() {
    if (old_.empty()) unsetenv("TZ"); else setenv("TZ", old_.c_str(), 1);
    tzset();
  }

 private:
  std::string old_;
};
}  // namespace

TEST(TimeTest, FormatsBothForms) {
  // The Z form has exactly three fraction digits and cuts the rest, so 123456 microseconds print
  // as .123 and one nanosecond as .000. The offset form uses no fraction, or three, six or nine
  // digits, whichever is the shortest that loses nothing.
  struct Case {
    time::Timestamp instant;
    const char* millis_z;
    const char* offset;
  } cases[] = {
      {at(2023, 11, 14, 22, 14, 50, 500'000'000), "2023-11-14T22:14:50.500Z", "2023-11-14T22:14:50.500+00:00"},
      {at(2023, 11, 14, 22, 14, 50), "2023-11-14T22:14:50.000Z", "2023-11-14T22:14:50+00:00"},
      {at(2024, 2, 29, 0, 0, 0, 123'456'000), "2024-02-29T00:00:00.123Z", "2024-02-29T00:00:00.123456+00:00"},
      {at(1999, 12, 31, 23, 59, 59, 1), "1999-12-31T23:59:59.000Z", "1999-12-31T23:59:59.000000001+00:00"},
      {at(1970, 1, 1, 0, 0, 0), "1970-01-01T00:00:00.000Z", "1970-01-01T00:00:00+00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(time::format_millis_z(c.instant), c.millis_z);
    EXPECT_EQ(time::format_offset(c.instant), c.offset);
    // Both forms read back to the instant (the Z form to the millisecond).
    EXPECT_EQ(time::parse_rfc3339(c.offset).value(), c.instant);
    EXPECT_EQ(time::parse_rfc3339(c.millis_z).value(), floor<milliseconds>(c.instant));
  }
}

TEST(TimeTest, ParsesOffsetsFractionsAndSeparators) {
  // An offset is subtracted to reach UTC: 00:14:50+02:00 is 22:14:50 on the day before, and
  // 17:44:50.25-04:30 is 22:14:50.25. Fraction digits after the ninth are cut. The 1678 and 2261
  // rows are the outer ends of the accepted range.
  struct Case {
    const char* text;
    time::Timestamp expected;
  } cases[] = {
      {"2023-11-14T22:14:50Z", at(2023, 11, 14, 22, 14, 50)},
      {"2023-11-14t22:14:50z", at(2023, 11, 14, 22, 14, 50)},
      {"2023-11-14 22:14:50.5Z", at(2023, 11, 14, 22, 14, 50, 500'000'000)},
      {"2023-11-15T00:14:50+02:00", at(2023, 11, 14, 22, 14, 50)},
      {"2023-11-14T17:44:50.25-04:30", at(2023, 11, 14, 22, 14, 50, 250'000'000)},
      {"2024-02-29T12:00:00.1234567891Z", at(2024, 2, 29, 12, 0, 0, 123'456'789)},
      {"2000-02-29T00:00:00Z", at(2000, 2, 29, 0, 0, 0)},
      {"1678-01-01T00:00:00Z", at(1678, 1, 1, 0, 0, 0)},
      {"2261-12-31T23:59:59.999999999Z", at(2261, 12, 31, 23, 59, 59, 999'999'999)},
  };
  for (const auto& c : cases) {
    auto parsed = time::parse_rfc3339(c.text);
    // The fatal assertion ends the test here, before the next line would dereference a failed
    // parse.
    ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error().display();
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
}

TEST(TimeTest, RefusesMalformedTimestamps) {
  // 1900 is no leap year, as a century year must be divisible by 400. The zone is required, and
  // its offset needs a colon. Limits go by whole years: 1677-12-31 and 2262-01-01 would still fit
  // in 64-bit nanoseconds since 1970, yet both are refused.
  for (const char* text : {"", "2023-11-14", "2023-11-14T22:14:50", "2023-02-29T00:00:00Z", "1900-02-29T00:00:00Z",
                           "2023-13-01T00:00:00Z", "2023-11-14T24:00:00Z", "2023-11-14T22:14:50.Z",
                           "2023-11-14T22:14:50+0200", "2023-11-14T22:14:50Zjunk", "2023-11-14X22:14:50Z",
                           "2023-11-14 22:14:50", "0001-01-01T00:00:00Z", "9999-12-31T23:59:59Z",
                           "1677-12-31T23:59:59Z", "2262-01-01T00:00:00Z"}) {
    auto parsed = time::parse_rfc3339(text);
    EXPECT_FALSE(parsed.has_value()) << text;
    if (!parsed) {
      EXPECT_EQ(parsed.error().kind(), ErrorKind::Validation);
    }
  }
}

TEST(TimeTest, EpochMilliseconds) {
  EXPECT_EQ(time::to_epoch_ms(at(2023, 11, 14, 22, 13, 20)), 1'700'000'000'000);
  EXPECT_EQ(time::from_epoch_ms(1'700'000'000'500), at(2023, 11, 14, 22, 13, 20, 500'000'000));
  // Before 1970 the millisecond floors rather than truncating toward zero.
  EXPECT_EQ(time::to_epoch_ms(time::Timestamp{nanoseconds{-1}}), -1);
}

TEST(TimeTest, DayKeysFollowTheLocalZoneAcrossDaylightSaving) {
  ZoneGuard zone("Europe/London");
  // 30 March 2025: clocks go from 01:00 GMT to 02:00 BST.
  EXPECT_EQ(time::local_day_key(at(2025, 3, 29, 23, 30, 0)), "2025-03-29");
  // Half an hour after midnight London is still on GMT, because the clocks move at 01:00.
  EXPECT_EQ(time::local_day_key(at(2025, 3, 30, 0, 30, 0)), "2025-03-30");
  // 23:30 UTC in summer is already the next day in London.
  EXPECT_EQ(time::local_day_key(at(2025, 6, 1, 23, 30, 0)), "2025-06-02");
  // In winter London equals UTC, so 23:30 stays on the same day, unlike the June case above.
  EXPECT_EQ(time::local_day_key(at(2025, 12, 31, 23, 30, 0)), "2025-12-31");

  const auto start = time::local_day_start("2025-03-30").value();
  const auto next = time::local_day_start("2025-03-31").value();
  EXPECT_EQ(start, at(2025, 3, 30, 0, 0, 0));
  // By the next midnight London is one hour ahead, so 31 March starts at 23:00 UTC on the 30th,
  // which makes the 30th 23 hours long.
  EXPECT_EQ(next, at(2025, 3, 30, 23, 0, 0));
  EXPECT_EQ(next - start, hours{23});
  // 26 October 2025 is the 25-hour day.
  EXPECT_EQ(time::local_day_start("2025-10-27").value() - time::local_day_start("2025-10-26").value(), hours{25});
}

TEST(TimeTest, DayKeyValidation) {
  EXPECT_TRUE(time::is_day_key("2024-02-29"));
  // A key must be a real calendar date in the zero-padded form with nothing after it. The
  // day-start lookup has to refuse the same texts.
  for (const char* bad : {"2023-02-29", "2024-2-29", "2024-02-29T", "abcd-ef-gh", ""}) {
    EXPECT_FALSE(time::is_day_key(bad)) << bad;
    EXPECT_FALSE(time::local_day_start(bad).has_value()) << bad;
  }
}

// A day's first instant where the clocks change over midnight: a skipped midnight starts the day
// at 01:00, a repeated one at the earlier of the two, and a day the zone skipped has none.
TEST(TimeTest, LocalMidnightOnDaylightSavingDays) {
  // On 10 March Havana jumps from 00:00 to 01:00 at UTC-4, which is 05:00Z. On 3 November midnight
  // comes first at UTC-4 (04:00Z) and again at UTC-5; the first one counts. Apia left out 30
  // December 2011 entirely. The year 9999 lies beyond the timestamp range, and 30 February is no
  // date.
  struct Case {
    const char* zone;
    year_month_day day;
    const char* first;  // empty: "Invalid date."
  } cases[] = {
      {"America/Havana", 2024y / March / 10, "2024-03-10T05:00:00.000Z"},
      {"America/Havana", 2024y / November / 3, "2024-11-03T04:00:00.000Z"},
      {"America/Havana", 2024y / November / 4, "2024-11-04T05:00:00.000Z"},
      {"Europe/London", 2024y / June / 1, "2024-05-31T23:00:00.000Z"},
      {"Europe/London", 2024y / March / 31, "2024-03-31T00:00:00.000Z"},
      {"Europe/London", 2024y / October / 27, "2024-10-26T23:00:00.000Z"},
      {"Europe/London", 2024y / October / 28, "2024-10-28T00:00:00.000Z"},
      {"Pacific/Apia", 2011y / December / 30, ""},
      {"UTC", 9999y / December / 31, ""},
      {"UTC", 2024y / February / 30, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(static_cast<int>(c.day.year())));
    // The guard lives for one iteration, so the zone is put back before the next case sets its
    // own.
    ZoneGuard zone(c.zone);
    const auto first = time::local_midnight(c.day);
    if (*c.first == '\0') {
      ASSERT_FALSE(first.has_value());
      EXPECT_EQ(first.error().message(), "Invalid date.");
    } else {
      ASSERT_TRUE(first.has_value()) << first.error().display();
      EXPECT_EQ(time::format_millis_z(*first), c.first);
    }
  }
  // The day-key form takes the same rule.
  ZoneGuard zone("America/Havana");
  EXPECT_EQ(time::format_millis_z(time::local_day_start("2024-11-03").value()), "2024-11-03T04:00:00.000Z");
}
