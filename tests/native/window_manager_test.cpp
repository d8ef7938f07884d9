/*
 * Checks the window arithmetic on plain numbers, without opening a window. screen_box joins the
 * monitors into one rectangle, and window_pixels clamps sizes and positions to that rectangle or,
 * when there is none, to a fixed pixel limit. require_finite refuses infinity and NaN by name. The
 * later tests cover the report of misplaced windows, the utility window rule, the pointer margin
 * and the choice of the window that gets the keyboard back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/window_manager.hpp"

using namespace zendaro;
using namespace zendaro::platform;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

MonitorInfo monitor(double x, double y, double width, double height) {
  MonitorInfo m;
  m.position = {x, y};
  m.size = {width, height};
  return m;
}

}  // namespace

TEST(WindowGeometryTest, ScreenBoxSpansEveryMonitorWithAnArea) {
  EXPECT_FALSE(screen_box({}).has_value());
  EXPECT_FALSE(screen_box({monitor(0, 0, 0, 800)}).has_value());
  // Side by side, the second one taller and to the left of the origin.
  auto box = screen_box({monitor(0, 0, 1280, 800), monitor(-1920, -200, 1920, 1200), monitor(5000, 0, 0, 0)});
  ASSERT_TRUE(box.has_value());
  // The left and top edges come from the second monitor and the right edge from the first, so the
  // width is 1280 + 1920 = 3200. The height runs from -200 to 1000. Counting the empty monitor at
  // 5000 would have stretched the box.
  EXPECT_EQ(box->origin, (LogicalPoint{-1920, -200}));
  EXPECT_EQ(box->size, (LogicalSize{3200, 1200}));
}

TEST(WindowGeometryTest, SizesAndPositionsAreClampedBeforeTheyBecomePixels) {
  const std::optional<ScreenBox> screen = ScreenBox{{0, 0}, {1280, 800}};
  const std::optional<ScreenBox> none;
  // Fractions are dropped and at least one pixel is kept. The clamp has to come before the
  // conversion, because turning a double outside int's range into an int is undefined in C++. NaN
  // ends up at the lower limit, 1.
  struct SizeCase {
    const char* name;
    LogicalSize given;
    std::optional<ScreenBox> screen;
    PixelSize expected;
  } sizes[] = {
      {"inside", {336.9, 618.2}, screen, {336, 618}},
      {"past the screen", {1e12, 5000}, screen, {1280, 800}},
      {"huge past int", {1e300, 3e9}, screen, {1280, 800}},
      {"zero and negative", {0, -1e300}, screen, {1, 1}},
      {"below a pixel", {0.4, 0.99}, screen, {1, 1}},
      {"no monitor", {1e12, 640}, none, {kMaxWindowPixels, 640}},
      {"no monitor, negative", {-5, 1e-9}, none, {1, 1}},
      {"infinity", {kInf, -kInf}, screen, {1280, 1}},
      {"NaN", {kNaN, 10}, screen, {1, 10}},
  };
  for (const auto& c : sizes) EXPECT_EQ(window_pixels(c.given, c.screen), c.expected) << c.name;

  const std::optional<ScreenBox> left = ScreenBox{{-1920, -200}, {3200, 1200}};
  // The far edge is exclusive: a box 1280 wide from 0 ends at pixel 1279, and one from -200 with
  // height 1200 at 999. Negative fractions are cut towards zero, so -10.5 gives -10.
  struct PointCase {
    const char* name;
    LogicalPoint given;
    std::optional<ScreenBox> screen;
    PixelPoint expected;
  } points[] = {
      {"inside", {472.7, 107.1}, screen, {472, 107}},
      {"off the right and bottom", {1e12, 800}, screen, {1279, 799}},
      {"off the left and top", {-4e9, -1}, screen, {0, 0}},
      {"second monitor left of the origin", {-1900, -150}, left, {-1900, -150}},
      {"past the second monitor", {-1e15, 1e15}, left, {-1920, 999}},
      {"no monitor", {1e12, -1e12}, none, {kMaxWindowPixels, -kMaxWindowPixels}},
      {"no monitor, inside", {-10.5, 20.5}, none, {-10, 20}},
      {"NaN", {kNaN, kNaN}, screen, {0, 0}},
  };
  for (const auto& c : points) EXPECT_EQ(window_pixels(c.given, c.screen), c.expected) << c.name;
}

// Huge finite values pass, since this check is not about range. When both parts are bad the first
// is named: NaN x with an infinite y reports x.
TEST(WindowGeometryTest, NonFiniteValuesAreRefusedByName) {
  struct Case {
    const char* name;
    Status checked;
    std::optional<std::string> error;
  } cases[] = {
      {"finite size", require_finite(LogicalSize{1e300, -1e300}, "window"), std::nullopt},
      {"infinite width", require_finite(LogicalSize{kInf, 10}, "window"),
       "Validation error: window width must be a finite number"},
      {"NaN height", require_finite(LogicalSize{10, kNaN}, "minimum window"),
       "Validation error: minimum window height must be a finite number"},
      {"finite point", require_finite(LogicalPoint{-1e300, 0}, "window position"), std::nullopt},
      {"NaN x", require_finite(LogicalPoint{kNaN, kInf}, "window position"),
       "Validation error: window position x must be a finite number"},
      {"infinite y", require_finite(LogicalPoint{0, -kInf}, "window position"),
       "Validation error: window position y must be a finite number"},
  };
  for (const auto& c : cases) {
    if (c.error) {
      ASSERT_FALSE(c.checked.has_value()) << c.name;
      EXPECT_EQ(c.checked.error().display(), *c.error) << c.name;
    } else {
      EXPECT_TRUE(c.checked.has_value()) << c.name;
    }
  }
}

TEST(WindowPlacementTest, EachNewMismatchIsToldOnce) {
  // Carries the asked position and, between calls, the mismatch last told, which is why one watch
  // is used throughout.
  PlacementWatch watch;
  EXPECT_EQ(placement_mismatch(watch, {0, 0}), std::nullopt) << "nothing asked yet";
  watch.asked = PixelPoint{0, 324};
  EXPECT_EQ(placement_mismatch(watch, {0, 324}), std::nullopt);
  EXPECT_EQ(placement_mismatch(watch, {0, 244}), "[WIDGET] asked 0,324, placed at 0,244");
  EXPECT_EQ(placement_mismatch(watch, {0, 244}), std::nullopt) << "the same mismatch again";
  EXPECT_EQ(placement_mismatch(watch, {10, 244}), "[WIDGET] asked 0,324, placed at 10,244");
  // The window stays where it was, but a new request makes it a new mismatch.
  watch.asked = PixelPoint{-20, 324};
  EXPECT_EQ(placement_mismatch(watch, {10, 244}), "[WIDGET] asked -20,324, placed at 10,244");
}

TEST(WindowPlacementTest, TheWidgetsKindOfWindowIsAUtilityWindow) {
  const struct {
    bool decorations, skip_taskbar, utility;
  } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}, {true, false, false}};
  for (const auto& c : cases) {
    WindowOptions o;
    o.decorations = c.decorations;
    o.skip_taskbar = c.skip_taskbar;
    EXPECT_EQ(is_utility_window(o), c.utility) << c.decorations << c.skip_taskbar;
  }
}

// The bounds run from 100 to 500 across and 200 to 756 down, and the expected answers put the
// margin at 24. The near edges count as inside and the far ones do not: 76 is in and 75.5 out,
// 523.5 is in and 524 out.
TEST(PointerReachTest, TheBoundsGrownByTheMarginOnEverySide) {
  const LogicalPoint at{100, 200};
  const LogicalSize size{400, 556};
  const struct {
    LogicalPoint pointer;
    bool near;
  } cases[] = {
      {{300, 400}, true},    {{76, 200}, true},  {{75.5, 200}, false}, {{523.5, 200}, true},
      {{524, 200}, false},   {{100, 176}, true}, {{100, 175}, false},  {{100, 779}, true},
      {{100, 780}, false},   {{0, 0}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pointer_within_reach(c.pointer, at, size, kPointerReachMargin), c.near) << c.pointer.x << "," << c.pointer.y;
  }
}

TEST(KeyboardHandBackTest, TheNewestActiveWindowThatIsNotOurs) {
  const std::vector<std::uint64_t> own{0x1200003, 0x1400007};
  // The history lists the newest window first. Our own ids and 0 are skipped, so the third row
  // passes three entries before it finds 0x2c00004; with nothing left there is no target.
  const struct {
    std::vector<std::uint64_t> history;
    std::optional<std::uint64_t> target;
  } cases[] = {
      {{0x1400007, 0x3a00001, 0x2c00004}, 0x3a00001},
      {{0x3a00001, 0x1400007}, 0x3a00001},
      {{0x1200003, 0, 0x1400007, 0x2c00004}, 0x2c00004},
      {{0x1200003, 0x1400007}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(hand_back_target(c.history, own), c.target) << c.history.size();
}
