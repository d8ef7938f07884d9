/*
 * Supplies the window rules that need no toolkit: state records, monitor geometry, pixel limits
 * and the JSON that describes windows and monitors. A backend starts a record with initial_state
 * and keeps it current with record_flag. For sizes and positions, require_finite comes first, then
 * window_pixels clamps the value to the box that screen_box builds from the monitors. The
 * functions keep no state of their own; what has to be remembered between calls, such as the last
 * reported placement, lives in the caller's struct.
 */
#include "platform/window_manager.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace zendaro::platform {

namespace {
constexpr std::string_view kNotFiniteText = "{} {} must be a finite number";

// Into [low, high], then cut toward zero as the cast did before; NaN (never let through by the
// callers) takes the low end rather than reaching the cast.
int clamp_pixels(double value, double low, double high) {
  if (std::isnan(value)) return static_cast<int>(low);
  // std::clamp is undefined when its upper bound is below the lower one, so an inverted range
  // collapses to low.
  high = std::max(low, high);
  return static_cast<int>(std::trunc(std::clamp(value, low, high)));
}

Status finite_pair(double a, double b, std::string_view what, std::string_view a_name, std::string_view b_name) {
  if (!std::isfinite(a)) return fail(Error::validation(fmt::format(kNotFiniteText, what, a_name)));
  if (!std::isfinite(b)) return fail(Error::validation(fmt::format(kNotFiniteText, what, b_name)));
  return {};
}

// An absent size becomes JSON null rather than a missing key, so the reader finds the same keys
// for every window.
nlohmann::ordered_json size_json(const std::optional<LogicalSize>& size) {
  if (!size) return nullptr;
  return {{"width", size->width}, {"height", size->height}};
}
}  // namespace

// Visibility, focus, minimized, maximized, fullscreen, position, click-through and zoom are not
// taken from the options and keep WindowState's defaults until something updates them.
WindowState initial_state(const WindowOptions& o) {
  WindowState s;
  s.label = o.label;
  s.url = o.url;
  s.title = o.title;
  s.size = o.size;
  s.min_size = o.min_size;
  s.max_size = o.max_size;
  s.resizable = o.resizable;
  s.maximizable = o.maximizable;
  s.minimizable = o.minimizable;
  s.closable = o.closable;
  s.decorations = o.decorations;
  s.shadow = o.shadow;
  s.always_on_top = o.always_on_top;
  s.skip_taskbar = o.skip_taskbar;
  s.transparent = o.transparent;
  s.focusable = o.focusable;
  s.visible_on_all_workspaces = o.visible_on_all_workspaces;
  return s;
}

void record_flag(WindowState& s, WindowFlag flag, bool on) {
  switch (flag) {
    // These two leave the record untouched, so a caller that needs them current must set visible
    // and focused itself.
    case WindowFlag::Visible:
    case WindowFlag::Focused:
      break;
    case WindowFlag::Minimized:
      s.minimized = on;
      break;
    case WindowFlag::Maximized:
      s.maximized = on;
      break;
    case WindowFlag::Fullscreen:
      s.fullscreen = on;
      break;
    case WindowFlag::Resizable:
      s.resizable = on;
      break;
    case WindowFlag::Maximizable:
      s.maximizable = on;
      break;
    case WindowFlag::Minimizable:
      s.minimizable = on;
      break;
    case WindowFlag::Closable:
      s.closable = on;
      break;
    case WindowFlag::Decorations:
      s.decorations = on;
      break;
    case WindowFlag::Shadow:
      s.shadow = on;
      break;
    case WindowFlag::AlwaysOnTop:
      s.always_on_top = on;
      break;
    case WindowFlag::ClickThrough:
      s.click_through = on;
      break;
    case WindowFlag::SkipTaskbar:
      s.skip_taskbar = on;
      break;
    // Shares its field with the focusable option, so a later change overwrites what the window was
    // created with.
    case WindowFlag::AcceptFocus:
      s.focusable = on;
      break;
  }
}

double scale_at(const WindowManager& w, LogicalPoint p) {
  for (const auto& m : w.monitors()) {
    // Left and top edges are inside, right and bottom ones outside. With two 1920-wide monitors
    // side by side, x = 1920 therefore belongs to the second alone.
    if (p.x >= m.position.x && p.y >= m.position.y && p.x < m.position.x + m.size.width &&
        p.y < m.position.y + m.size.height) {
      return m.scale_factor > 0 ? m.scale_factor : 1;
    }
  }
  // A point on no monitor takes the primary's scale, and 1 when there is no primary or its scale
  // is not positive.
  auto primary = w.primary_monitor();
  return primary && primary->scale_factor > 0 ? primary->scale_factor : 1;
}

// Grows the window's rectangle by margin on all four sides. A 200x50 window at 100,100 with margin
// 10 is in reach for x from 90 up to but not including 310, and y from 90 up to 160.
bool pointer_within_reach(LogicalPoint p, LogicalPoint at, LogicalSize size, double margin) {
  return p.x >= at.x - margin && p.y >= at.y - margin && p.x < at.x + size.width + margin &&
         p.y < at.y + size.height + margin;
}

std::optional<std::uint64_t> hand_back_target(const std::vector<std::uint64_t>& history,
                                              const std::vector<std::uint64_t>& own) {
  for (std::uint64_t window : history) {
    // The first match wins, so the history's order decides. Zero means no window and is skipped:
    // history {0, 7, 9} with own {7} gives 9.
    if (window != 0 && std::ranges::find(own, window) == own.end()) return window;
  }
  return std::nullopt;
}

nlohmann::ordered_json to_json(const WindowState& s) {
  return {
      {"label", s.label},
      {"url", s.url},
      {"title", s.title},
      {"visible", s.visible},
      {"focused", s.focused},
      {"minimized", s.minimized},
      {"maximized", s.maximized},
      {"fullscreen", s.fullscreen},
      {"size", size_json(s.size)},
      {"position", {{"x", s.position.x}, {"y", s.position.y}}},
      {"minSize", size_json(s.min_size)},
      {"maxSize", size_json(s.max_size)},
      {"resizable", s.resizable},
      {"maximizable", s.maximizable},
      {"minimizable", s.minimizable},
      {"closable", s.closable},
      {"decorations", s.decorations},
      {"shadow", s.shadow},
      {"alwaysOnTop", s.always_on_top},
      {"clickThrough", s.click_through},
      {"skipTaskbar", s.skip_taskbar},
      {"transparent", s.transparent},
      {"focusable", s.focusable},
      {"visibleOnAllWorkspaces", s.visible_on_all_workspaces},
      {"zoom", s.zoom},
  };
}

std::optional<std::string> placement_mismatch(PlacementWatch& watch, PixelPoint placed) {
  // Nothing is compared until a position has been asked for. A correct placement returns here
  // without clearing reported.
  if (!watch.asked || placed == *watch.asked) return std::nullopt;
  const std::pair<PixelPoint, PixelPoint> mismatch{*watch.asked, placed};
  // Only the last pair is remembered. Asked 100,50 and placed at 100,80 is reported once, however
  // often it repeats, but again after a different mismatch has come between.
  if (watch.reported == mismatch) return std::nullopt;
  watch.reported = mismatch;
  return fmt::format("[WIDGET] asked {},{}, placed at {},{}", watch.asked->x, watch.asked->y, placed.x, placed.y);
}

bool is_utility_window(const WindowOptions& o) { return !o.decorations && o.skip_taskbar; }

nlohmann::ordered_json to_json(const MonitorInfo& m) {
  // Monitor values go out multiplied by the scale, unlike a window's size and position, which are
  // written as stored: a 1280-wide monitor at scale 2 is reported as 2560. An unusable scale
  // counts as 1 and is reported so.
  const double k = m.scale_factor > 0 ? m.scale_factor : 1;
  return {
      {"name", m.name.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(m.name)},
      {"x", m.position.x * k},
      {"y", m.position.y * k},
      {"width", m.size.width * k},
      {"height", m.size.height * k},
      {"workArea",
       {{"x", m.work_position.x * k},
        {"y", m.work_position.y * k},
        {"width", m.work_size.width * k},
        {"height", m.work_size.height * k}}},
      {"scaleFactor", k},
      {"primary", m.primary},
  };
}

// The smallest rectangle around all usable monitors, or nothing when there are none. With monitors
// of unequal size it also covers areas that no monitor shows.
std::optional<ScreenBox> screen_box(const std::vector<MonitorInfo>& monitors) {
  std::optional<ScreenBox> box;
  double right = 0, bottom = 0;
  for (const auto& m : monitors) {
    // Negated comparisons also skip a NaN size, which "<= 0" would let through.
    if (!(m.size.width > 0) || !(m.size.height > 0)) continue;
    // The first usable monitor sets the box. Starting from 0,0 instead would stretch it to the
    // origin even when no monitor lies there.
    if (!box) {
      box = ScreenBox{m.position, {0, 0}};
      right = m.position.x + m.size.width;
      bottom = m.position.y + m.size.height;
      continue;
    }
    box->origin.x = std::min(box->origin.x, m.position.x);
    box->origin.y = std::min(box->origin.y, m.position.y);
    right = std::max(right, m.position.x + m.size.width);
    bottom = std::max(bottom, m.position.y + m.size.height);
  }
  // The size has to wait until the origin is final. 1920x1080 at 0,0 and 1280x1024 at -1280,0 give
  // origin -1280,0 and size 3200x1080.
  if (box) box->size = {right - box->origin.x, bottom - box->origin.y};
  return box;
}

Status require_finite(LogicalSize size, std::string_view what) {
  return finite_pair(size.width, size.height, what, "width", "height");
}

Status require_finite(LogicalPoint point, std::string_view what) {
  return finite_pair(point.x, point.y, what, "x", "y");
}

// Neither side drops below one pixel or exceeds the screen box or kMaxWindowPixels; without a box
// only the constant limits it. The box's own size is clamped first, so the upper bound is at least
// 1.
PixelSize window_pixels(LogicalSize size, const std::optional<ScreenBox>& screen) {
  const double width = screen ? std::clamp(screen->size.width, 1.0, double{kMaxWindowPixels}) : kMaxWindowPixels;
  const double height = screen ? std::clamp(screen->size.height, 1.0, double{kMaxWindowPixels}) : kMaxWindowPixels;
  return {clamp_pixels(size.width, 1, width), clamp_pixels(size.height, 1, height)};
}

PixelPoint window_pixels(LogicalPoint point, const std::optional<ScreenBox>& screen) {
  if (!screen) {
    return {clamp_pixels(point.x, -kMaxWindowPixels, kMaxWindowPixels),
            clamp_pixels(point.y, -kMaxWindowPixels, kMaxWindowPixels)};
  }
  constexpr double kLow = -kMaxWindowPixels, kHigh = kMaxWindowPixels;
  const auto& o = screen->origin;
  const auto& s = screen->size;
  // The upper bound is the box's last pixel: origin -1280 and width 3200 allow x from -1280 to
  // 1919. This holds the top-left corner inside the box; the rest of the window may still extend
  // past it.
  return {clamp_pixels(point.x, std::max(o.x, kLow), std::min(o.x + s.width - 1, kHigh)),
          clamp_pixels(point.y, std::max(o.y, kLow), std::min(o.y + s.height - 1, kHigh))};
}

Error window_not_found(const std::string& label) { return Error::not_found("window '" + label + "'"); }

}  // namespace zendaro::platform
