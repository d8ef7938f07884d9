#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.hpp"

namespace zendaro::platform {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

// Sizes and positions are logical units (device-independent pixels).
struct LogicalSize {
  double width = 0, height = 0;
  bool operator==(const LogicalSize&) const = default;
};
struct LogicalPoint {
  double x = 0, y = 0;
  bool operator==(const LogicalPoint&) const = default;
};

struct MonitorInfo {
  std::string name;
  bool primary = false;
  LogicalPoint position;
  LogicalSize size;
  LogicalPoint work_position;
  LogicalSize work_size;
  double scale_factor = 1;
};

// Everything a window is created with; the page URL is relative to the app's own origin.
struct WindowOptions {
  std::string label;
  std::string url = "index.html";
  std::string title = "Zendaro";
  LogicalSize size{800, 600};
  std::optional<LogicalPoint> position;
  std::optional<LogicalSize> min_size;
  std::optional<LogicalSize> max_size;
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool shadow = true;
  bool transparent = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool visible = true;
  bool focus = true;
  // false: the window never takes the keyboard, not even when clicked (the desktop widget).
  bool focusable = true;
  bool visible_on_all_workspaces = false;
  bool fullscreen = false;
  std::optional<Rgba> background;
};

// The on/off settings of a window, set one at a time by the shell ops.
enum class WindowFlag {
  Visible,      // show / hide
  Focused,      // true gives the window the keyboard focus; false is ignored
  Minimized,
  Maximized,
  Fullscreen,
  Resizable,
  Maximizable,
  Minimizable,
  Closable,
  Decorations,
  Shadow,
  AlwaysOnTop,
  ClickThrough,  // pointer events pass through to what is below
  SkipTaskbar,
  // Whether the window may take the keyboard (kept as the state's `focusable`); turned off while
  // the window holds it, the keyboard goes back to the person's last window.
  AcceptFocus,
};

struct WindowState {
  std::string label;
  std::string url;
  std::string title;
  LogicalSize size;
  LogicalPoint position;
  std::optional<LogicalSize> min_size;
  std::optional<LogicalSize> max_size;
  bool visible = false;
  bool focused = false;
  bool minimized = false;
  bool maximized = false;
  bool fullscreen = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool shadow = true;
  bool always_on_top = false;
  bool click_through = false;
  bool skip_taskbar = false;
  bool transparent = false;
  bool focusable = true;
  bool visible_on_all_workspaces = false;
  double zoom = 1;
};

// What a new window's options settle of its state; position, visibility and focus are left to
// whoever shows the window.
WindowState initial_state(const WindowOptions& options);

// Stores a flag that the window's state keeps just as it was set. Visible and Focused are left to
// each port: they follow what the window really does.
void record_flag(WindowState& state, WindowFlag flag, bool on);

nlohmann::ordered_json to_json(const WindowState& state);
// The web side's form: physical pixels, the work area as a rectangle.
nlohmann::ordered_json to_json(const MonitorInfo& monitor);

// Whole pixels, as GTK takes a window's size and position.
struct PixelSize {
  int width = 0, height = 0;
  bool operator==(const PixelSize&) const = default;
};
struct PixelPoint {
  int x = 0, y = 0;
  bool operator==(const PixelPoint&) const = default;
};

// Where a window was asked to go against where the window manager put it (a manager may lift a
// window that hangs below the work area, as the desktop widget does).
struct PlacementWatch {
  std::optional<PixelPoint> asked;
  std::optional<std::pair<PixelPoint, PixelPoint>> reported;
};
// After a configure at `placed`: "[WIDGET] asked x,y, placed at x',y'" for a mismatch not told
// before; nothing while the two agree or before any request.
std::optional<std::string> placement_mismatch(PlacementWatch& watch, PixelPoint placed);

// The kind of window the desktop widget is (no frame, out of the taskbar): the window manager is
// told it is a utility window, which keeps it off the taskbar and out of alt-tab.
bool is_utility_window(const WindowOptions& options);

// The area windows are sized and placed in: the box around every monitor.
struct ScreenBox {
  LogicalPoint origin;
  LogicalSize size;
};
// X11 keeps window sizes and positions in 16 bits: the range while no monitor is known.
inline constexpr int kMaxWindowPixels = 32767;

std::optional<ScreenBox> screen_box(const std::vector<MonitorInfo>& monitors);

// Refuses NaN and infinity, naming the value: "{what} width must be a finite number".
Status require_finite(LogicalSize size, std::string_view what);
// "{what} x must be a finite number".
Status require_finite(LogicalPoint point, std::string_view what);

// A size between one pixel and the screen's extent, cut to whole pixels.
PixelSize window_pixels(LogicalSize size, const std::optional<ScreenBox>& screen);
// A top-left corner that stays on the screen's box, cut to whole pixels.
PixelPoint window_pixels(LogicalPoint point, const std::optional<ScreenBox>& screen);

// The pointer is within reach of a window when it lies in the window's bounds grown by `margin`
// on every side (all in the same units).
bool pointer_within_reach(LogicalPoint pointer, LogicalPoint position, LogicalSize size, double margin);
inline constexpr double kPointerReachMargin = 24;

// Where the keyboard goes when a window of ours lets go of it: the newest window in `history`
// (the desktop's active windows, newest first; 0 = none) that is not one of `own`.
std::optional<std::uint64_t> hand_back_target(const std::vector<std::uint64_t>& history,
                                              const std::vector<std::uint64_t>& own);

// Windows with their web views, reached by label. Every call runs on the main thread.
class WindowManager {
 public:
  // Answers true when the close must be prevented.
  using CloseHandler = std::function<bool()>;
  using WindowListener = std::function<void(const std::string& label, const std::string& url)>;
  using FocusListener = std::function<void(const std::string& label, bool focused)>;
  // The pointer (logical) comes with each word while it is within reach, and with the word that
  // it left; none when the pointer is not known.
  using ReachListener = std::function<void(const std::string& label, bool near, std::optional<LogicalPoint> pointer)>;

  virtual ~WindowManager() = default;

  virtual Status create(const WindowOptions& options) = 0;
  virtual bool exists(const std::string& label) const = 0;
  virtual std::vector<std::string> labels() const = 0;
  virtual std::optional<WindowState> state(const std::string& label) const = 0;

  virtual Status set_flag(const std::string& label, WindowFlag flag, bool on) = 0;
  virtual Status set_title(const std::string& label, const std::string& title) = 0;
  virtual Status set_size(const std::string& label, LogicalSize size) = 0;
  virtual Status set_min_size(const std::string& label, std::optional<LogicalSize> size) = 0;
  virtual Status set_max_size(const std::string& label, std::optional<LogicalSize> size) = 0;
  virtual Status set_position(const std::string& label, LogicalPoint position) = 0;
  virtual Status center(const std::string& label) = 0;
  virtual Status set_background(const std::string& label, Rgba color) = 0;
  virtual Status set_webview_background(const std::string& label, Rgba color) = 0;
  virtual Status set_zoom(const std::string& label, double zoom) = 0;
  virtual Status start_dragging(const std::string& label) = 0;
  // Asks the window to close the way its close button does: the close handler may prevent it.
  virtual Status request_close(const std::string& label) = 0;
  // Closes without asking.
  virtual Status destroy(const std::string& label) = 0;

  virtual void set_close_handler(const std::string& label, CloseHandler handler) = 0;
  // Told after a window was created or has gone.
  virtual void on_window_opened(WindowListener listener) = 0;
  virtual void on_window_closed(WindowListener listener) = 0;
  // Told when a window gains or loses the keyboard focus.
  virtual void on_focus_changed(FocusListener listener) = 0;

  // While watched, the window's listeners hear when the pointer comes within reach of it, each
  // time it moves while within reach, and when it leaves (pointer_within_reach with
  // kPointerReachMargin), so a page need not poll while the pointer is away nor ask where it is
  // while it rests. Answers whether the pointer is within reach now.
  virtual Result<bool> watch_pointer_reach(const std::string& label, bool watch) = 0;
  virtual void on_pointer_reach(ReachListener listener) = 0;

  virtual std::vector<MonitorInfo> monitors() const = 0;
  virtual std::optional<MonitorInfo> primary_monitor() const = 0;
  virtual std::optional<MonitorInfo> monitor_of(const std::string& label) const = 0;
  virtual std::optional<LogicalPoint> cursor_position() const = 0;

  // The origin every window's page must come from, e.g. "zendaro://app".
  virtual std::string page_origin() const = 0;
};

Error window_not_found(const std::string& label);

// The scale of the monitor under a logical point (the primary one's when none holds it; 1 when unknown).
double scale_at(const WindowManager& w, LogicalPoint p);

}  // namespace zendaro::platform
