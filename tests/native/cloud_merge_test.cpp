/*
 * Checks how the stamps of a local and a hosted row are weighed against each other. One test pins
 * which spellings parse_stamp turns into an instant, the other which side remote_wins picks. They
 * belong together: where both texts parse, the instants decide, and where one does not, the
 * expected results are those of a plain comparison of the texts.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/cloud_merge.hpp"

using namespace zendaro;

// An offset is subtracted to reach UTC, so 11:00:00+02:00 is 09:00:00Z. It may be left out after a
// space, where the time is read as UTC, but not after a T.
TEST(CloudMergeTest, StampsParseInTheirThreeForms) {
  struct Case {
    const char* text;
    const char* instant;  // nullptr: no instant
  } cases[] = {
      {"2026-01-05T09:30:12.5+00:00", "2026-01-05T09:30:12.500Z"},
      {"2026-01-05T11:00:00+02:00", "2026-01-05T09:00:00.000Z"},
      {"2026-01-05T09:30:00Z", "2026-01-05T09:30:00.000Z"},
      {"2026-01-05 09:30:12", "2026-01-05T09:30:12.000Z"},
      {"2026-01-05 09:30:12.25", "2026-01-05T09:30:12.250Z"},
      {"2026-01-05 09:30:12+01:00", "2026-01-05T08:30:12.000Z"},
      {"2026-01-05T09:30:12", nullptr},
      {"2026-01-05 09:30:12.", nullptr},
      {"2026-01-05 09:30:12 ", nullptr},
      {"2026-01-05", nullptr},
      {"yesterday", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = cloud_merge::parse_stamp(c.text);
    if (!c.instant) {
      EXPECT_FALSE(parsed);
      continue;
    }
    // Stops the test before an empty optional is dereferenced.
    ASSERT_TRUE(parsed);
    EXPECT_EQ(time::format_millis_z(*parsed), c.instant);
  }
}

// The last case depends on unsigned bytes: 0xc3 is 195 and comes after z at 122, while as a signed
// char it would be -61 and come before.
TEST(CloudMergeTest, TheRemoteWinsUnlessTheLocalStampIsLater) {
  struct Case {
    const char* local;
    const char* remote;
    bool remote_wins;
  } cases[] = {
      {"2026-01-05T09:30:12Z", "2026-01-05T09:30:12Z", true},                    // a tie goes to the cloud
      {"2026-01-05T09:30:12.000+00:00", "2026-01-05T09:30:12Z", true},           // equal instants, other texts
      {"2026-01-05 09:30:12", "2026-01-05T09:30:12.5+00:00", true},              // space form against RFC 3339
      {"2026-01-05T11:00:00+02:00", "2026-01-05T09:30:00Z", true},               // 09:00 against 09:30 UTC
      {"2026-01-05T09:30:00.000000001Z", "2026-01-05T09:30:00Z", false},         // to the nanosecond
      {"2026-01-05T10:00:00Z", "2026-01-05T09:59:59.999Z", false},
      {"yesterday", "2026-01-05T09:30:00Z", false},                              // text: letters after digits
      {"2026-01-05T09:30:00Z", "yesterday", true},
      {"2026-01-05", "2026-01-05T09:30:00Z", true},                              // a prefix sorts first
      {"2026-01-05T09:30:00Z", "2026-01-05", false},
      {"\xc3\xa9", "z", false},                                                  // bytes compare unsigned
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.local) + " vs " + c.remote);
    EXPECT_EQ(cloud_merge::remote_wins(c.local, c.remote), c.remote_wins);
  }
}
