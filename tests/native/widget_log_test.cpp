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
  EXPECT_EQ(tail->size(), kWidgetLogKeep - 11);

  // No line feed in the window: the whole window is kept.
  std::string flat(kWidgetLogTrimAbove + 1, 'c');
  flat[window_start - 1] = '\n';
  ASSERT_TRUE(widget_log_kept_tail(flat));
  EXPECT_EQ(widget_log_kept_tail(flat)->size(), kWidgetLogKeep);
}
