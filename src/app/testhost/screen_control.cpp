/*
 * Lets a control message set up the fake display: compositing, the list of monitors and the
 * pointer. Messages speak physical pixels while the fakes hold logical units, so rectangles and
 * points are divided by a scale on the way in. Input is checked in full before a fake is touched,
 * so a refused op changes nothing. The pointer's scale comes from the monitors set at that moment,
 * so monitors.set belongs before pointer.set.
 */
#include "app/testhost/screen_control.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/fake/screen.hpp"
#include "platform/fake/window_manager.hpp"

namespace zendaro::testhost {

ControlAnswer handle_screen_control(std::string_view op, const nlohmann::json& args, platform::FakeScreen& screen) {
  if (op != "screen.setComposited") return std::nullopt;
  if (!args.is_object() || !args.contains("composited") || !args["composited"].is_boolean()) {
    return std::unexpected(std::string(kScreenSetCompositedArgsText));
  }
  screen.set_composited(args["composited"].get<bool>());
  return nlohmann::json(nullptr);
}

namespace {

// Missing, non-numeric and non-finite values all come back as nullopt, so callers need a single
// test.
std::optional<double> number(const nlohmann::json& object, const char* key) {
  if (!object.contains(key) || !object[key].is_number()) return std::nullopt;
  const double value = object[key].get<double>();
  return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

struct Rect {
  double x, y, width, height;
};

std::optional<Rect> rect_of(const nlohmann::json& object) {
  if (!object.is_object()) return std::nullopt;
  auto x = number(object, "x"), y = number(object, "y"), width = number(object, "width"), height = number(object, "height");
  // x and y may be negative, as for a monitor left of the origin, but an empty or inverted
  // rectangle is refused.
  if (!x || !y || !width || !height || !(*width > 0) || !(*height > 0)) return std::nullopt;
  return Rect{*x, *y, *width, *height};
}

std::optional<platform::MonitorInfo> monitor_of(const nlohmann::json& item) {
  auto whole = rect_of(item);
  if (!whole) return std::nullopt;
  double scale = 1;
  // Only a missing scale means 1; an explicit null is refused, unlike a null workArea or name. A
  // positive scale also keeps the divisions below defined.
  if (item.contains("scaleFactor")) {
    auto given = number(item, "scaleFactor");
    if (!given || !(*given > 0)) return std::nullopt;
    scale = *given;
  }
  Rect work = *whole;
  if (item.contains("workArea") && !item["workArea"].is_null()) {
    auto given = rect_of(item["workArea"]);
    if (!given) return std::nullopt;
    work = *given;
  }
  if (item.contains("name") && !item["name"].is_null() && !item["name"].is_string()) return std::nullopt;
  // Checked here because value() below throws when the key holds another type.
  if (item.contains("primary") && !item["primary"].is_boolean()) return std::nullopt;
  platform::MonitorInfo m;
  m.name = item.contains("name") && item["name"].is_string() ? item["name"].get<std::string>() : "";
  m.primary = item.value("primary", false);
  m.scale_factor = scale;
  // The port keeps logical units; the op speaks the web side's physical pixels.
  m.position = {whole->x / scale, whole->y / scale};
  // A width of 3840 at scale 2 is kept as 1920.
  m.size = {whole->width / scale, whole->height / scale};
  m.work_position = {work.x / scale, work.y / scale};
  m.work_size = {work.width / scale, work.height / scale};
  return m;
}

}  // namespace

// {x, y} in physical pixels, as the cursorPosition op answers, or null for no pointer.
ControlAnswer set_pointer(const nlohmann::json& args, platform::FakeWindowManager& windows) {
  // A null x alone clears the pointer; y is not looked at.
  if (args.is_object() && args.contains("x") && args["x"].is_null()) {
    windows.set_cursor(std::nullopt);
    return nlohmann::json(nullptr);
  }
  auto x = args.is_object() ? number(args, "x") : std::nullopt;
  auto y = args.is_object() ? number(args, "y") : std::nullopt;
  if (!x || !y) return std::unexpected(std::string(kPointerSetArgsText));
  double scale = 1;
  // Finds the monitor under the point by scaling its logical bounds back to physical pixels. The
  // right and bottom edges are exclusive, so a point on a shared border belongs to the neighbour.
  // With logical x 1920 and scale 2 a monitor starts at physical 3840, and a pointer at 4000 is
  // stored as 2000. The first match wins, and a point outside them all keeps scale 1.
  for (const auto& m : windows.monitors()) {
    const double k = m.scale_factor > 0 ? m.scale_factor : 1;
    if (*x >= m.position.x * k && *y >= m.position.y * k && *x < (m.position.x + m.size.width) * k &&
        *y < (m.position.y + m.size.height) * k) {
      scale = k;
      break;
    }
  }
  windows.set_cursor(platform::LogicalPoint{*x / scale, *y / scale});
  return nlohmann::json(nullptr);
}

ControlAnswer handle_monitor_control(std::string_view op, const nlohmann::json& args, platform::FakeWindowManager& windows) {
  if (op == "pointer.set") return set_pointer(args, windows);
  if (op != "monitors.set") return std::nullopt;
  const auto refused = [] { return std::unexpected(std::string(kMonitorsSetArgsText)); };
  if (!args.is_object() || !args.contains("monitors") || !args["monitors"].is_array() || args["monitors"].empty()) {
    return refused();
  }
  // Collected aside, so one bad item refuses the whole list and leaves the previous monitors in
  // place.
  std::vector<platform::MonitorInfo> monitors;
  for (const auto& item : args["monitors"]) {
    auto m = monitor_of(item);
    if (!m) return refused();
    monitors.push_back(std::move(*m));
  }
  // Stable, so the given order survives within each group: A, B (primary), C becomes B, A, C.
  std::ranges::stable_partition(monitors, [](const platform::MonitorInfo& m) { return m.primary; });
  windows.set_monitors(std::move(monitors));
  return nlohmann::json(nullptr);
}

}  // namespace zendaro::testhost
