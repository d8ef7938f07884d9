/*
 * Turns window readings into JSON for the web side and finds the middle of a window with its
 * frame. The centre is worked out in 64-bit integers and narrowed to 32 bits only once it is known
 * to fit.
 */
#include "platform/input_sampler.hpp"

#include <cstdint>

namespace zendaro::platform {

void to_json(nlohmann::ordered_json& out, const ActiveAppWindow& window) {
  out = nlohmann::ordered_json::object();
  out["app_name"] = window.app_name;
  out["window_title"] = window.window_title;
  // The key is written even without a path, as null, so the object has the same three keys every
  // time.
  out["exe_path"] = window.exe_path ? nlohmann::ordered_json(*window.exe_path) : nlohmann::ordered_json(nullptr);
}

void to_json(nlohmann::ordered_json& out, const ScreenPoint& point) { out = nlohmann::ordered_json::array({point.x, point.y}); }

std::optional<ScreenPoint> frame_centre(const ClientArea& client, const std::vector<unsigned long>* extents) {
  if (client.width <= 0 || client.height <= 0) return std::nullopt;
  std::int64_t left = 0, right = 0, top = 0, bottom = 0;
  if (extents) {
    if (extents->size() != 4) return std::nullopt;
    // Cardinals of 32 bits: anything wider is not a frame a window manager drew.
    for (unsigned long value : *extents) {
      if (value > 0xffffffffUL) return std::nullopt;
    }
    left = static_cast<std::int64_t>((*extents)[0]);
    right = static_cast<std::int64_t>((*extents)[1]);
    top = static_cast<std::int64_t>((*extents)[2]);
    bottom = static_cast<std::int64_t>((*extents)[3]);
  }
  // A client at x 100, 800 wide, with 4 on each side gives frame_x 96 and frame_w 808, so cx is
  // (192 + 808) / 2 = 500.
  const std::int64_t frame_x = client.x - left;
  const std::int64_t frame_y = client.y - top;
  const std::int64_t frame_w = client.width + left + right;
  const std::int64_t frame_h = client.height + top + bottom;
  // Floor division, so a frame left of or above the origin rounds the same way as one right of it.
  auto half = [](std::int64_t origin, std::int64_t size) {
    const std::int64_t doubled = 2 * origin + size;
    // Plain division rounds towards zero: origin -10 and size 5 double to -15, which must give -8,
    // not -7.
    return doubled >= 0 ? doubled / 2 : -((-doubled + 1) / 2);
  };
  const std::int64_t cx = half(frame_x, frame_w);
  const std::int64_t cy = half(frame_y, frame_h);
  constexpr std::int64_t kMin = INT32_MIN, kMax = INT32_MAX;
  if (cx < kMin || cx > kMax || cy < kMin || cy > kMax) return std::nullopt;
  return ScreenPoint{static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy)};
}

}  // namespace zendaro::platform
