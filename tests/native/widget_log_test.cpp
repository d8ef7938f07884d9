/*
 * Checks the widget log's text helpers, which work on strings alone: folding line breaks, trimming
 * the log to its recent whole lines and capping one line in bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/widget_log.hpp"

using namespace zendaro;

TEST(WidgetLogTest, OneLineFoldsEachCarriageReturnAndLineFeed) {
  EXPECT_EQ(one_line("a\r\nb"), "a  b");
  EXPECT_EQ(one_line("\nx\r"), " x ");
  EXPECT_EQ(one_line("plain"), "plain");
}

TEST(WidgetLogTest, TrimStartsAboveHalfAMebibyteAndKeepsWholeLines) {
  std::string exact(kWidgetLogTrimAbove, 'a');
  EXPECT_FALSE(widget_log_kept_tail(exact));

  // One byte more: the last 256 KiB, from just after its first line feed.
  std::string over(kWidgetLogTrimAbove + 1, 'b');
  const size_t window_start = over.size() - kWidgetLogKeep;
  over[window_start + 10] = '\n';
  auto tail = widget_log_kept_tail(over);
  ASSERT_TRUE(tail);
  // The line feed sits at offset 10 of the window, so 11 bytes go: the partial line and the line
  // feed itself.
  EXPECT_EQ(tail->size(), kWidgetLogKeep - 11);

  // No line feed in the window: the whole window is kept.
  std::string flat(kWidgetLogTrimAbove + 1, 'c');
  // A line feed one byte before the window must not count.
  flat[window_start - 1] = '\n';
  ASSERT_TRUE(widget_log_kept_tail(flat));
  EXPECT_EQ(widget_log_kept_tail(flat)->size(), kWidgetLogKeep);
}

TEST(WidgetLogTest, LongLinesAreCutBeforeAWholeCharacterWithAMarker) {
  std::string two_byte = "x";
  while (two_byte.size() < 5000) two_byte += "\xC3\xA9";
  std::string four_byte;
  while (four_byte.size() < 8000) four_byte += "\xF0\x9F\x98\x80";
  // The marker takes 6 bytes, which leaves 4090 for text. The two-byte characters after x start at
  // odd offsets, so a cut at 4090 falls inside the one at 4089 and moves back there; four-byte
  // ones start at multiples of 4, giving 4088.
  struct Case {
    const char* name;
    std::string line;
    std::string expected;
  } cases[] = {
      {"fits", std::string(kWidgetLogLineMax, 'a'), std::string(kWidgetLogLineMax, 'a')},
      {"one byte over", std::string(kWidgetLogLineMax + 1, 'a'), std::string(4090, 'a') + " [cut]"},
      {"huge", std::string(50 << 20, 'b'), std::string(4090, 'b') + " [cut]"},
      {"cut inside a two-byte character", two_byte, two_byte.substr(0, 4089) + " [cut]"},
      {"cut inside a four-byte character", four_byte, four_byte.substr(0, 4088) + " [cut]"},
  };
  for (const auto& c : cases) {
    const std::string capped = cap_widget_log_line(c.line);
    EXPECT_EQ(capped, c.expected) << c.name;
    EXPECT_LE(capped.size(), kWidgetLogLineMax) << c.name;
  }
}
