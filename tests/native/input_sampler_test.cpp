/*
 * Checks how the centre of a window's frame is worked out from its client area and the extents
 * around it, and how a point is written as JSON.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/input_sampler.hpp"

using namespace zendaro::platform;

TEST(ForegroundAnchorTest, TheFrameCentreOfAClientAndItsExtents) {
  using Extents = std::vector<unsigned long>;
  // Extents come in the order left, right, top, bottom. For a client at 101,72 of 800x600 with 1,
  // 1, 22, 4, the frame starts at 100,50 and measures 802x626, so its centre is 100+401, 50+313 =
  // 501,363.
  struct Case {
    const char* name;
    ClientArea client;
    std::optional<Extents> extents;  // none: the property is absent
    std::optional<ScreenPoint> centre;
  };
  const Case cases[] = {
      {"no frame: the client's own centre", {100, 50, 800, 600}, std::nullopt, ScreenPoint{500, 350}},
      {"zero extents", {100, 50, 800, 600}, Extents{0, 0, 0, 0}, ScreenPoint{500, 350}},
      // Openbox-like: 1 px sides, a 22 px title bar, a 4 px handle.
      {"a title bar moves the centre up", {101, 72, 800, 600}, Extents{1, 1, 22, 4}, ScreenPoint{501, 363}},
      {"uneven sides", {10, 10, 100, 100}, Extents{10, 30, 0, 0}, ScreenPoint{70, 60}},
      {"on a second monitor to the right", {1920 + 200, 100, 1000, 700}, Extents{0, 0, 30, 0}, ScreenPoint{2620, 435}},
      {"odd sizes round down", {0, 0, 5, 3}, std::nullopt, ScreenPoint{2, 1}},
      {"left of the origin rounds down too", {-5, -3, 4, 2}, std::nullopt, ScreenPoint{-3, -2}},
      {"an empty client is no window", {0, 0, 0, 600}, std::nullopt, std::nullopt},
      {"three extents are malformed", {0, 0, 100, 100}, Extents{1, 2, 3}, std::nullopt},
      {"five extents are malformed", {0, 0, 100, 100}, Extents{1, 2, 3, 4, 5}, std::nullopt},
      {"an extent past 32 bits is malformed", {0, 0, 100, 100}, Extents{0x1'0000'0000UL, 0, 0, 0}, std::nullopt},
      {"a centre past 32 bits", {0x7fff'ffffLL, 0, 100, 100}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // A null pointer means the property is absent, which still gives the client's own centre; a
    // list that is present but malformed gives none.
    const Extents* extents = c.extents ? &*c.extents : nullptr;
    EXPECT_EQ(frame_centre(c.client, extents), c.centre) << c.name;
  }
}

TEST(ForegroundAnchorTest, ThePointGoesToThePageAsAPair) {
  nlohmann::ordered_json out;
  to_json(out, ScreenPoint{-1920, 1079});
  EXPECT_EQ(out.dump(), "[-1920,1079]");
}
