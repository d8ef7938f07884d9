#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace zendaro::platform {

// The application window in front, as the system's window list reports it.
struct ActiveAppWindow {
  std::string app_name;  // never empty
  std::string window_title;
  std::optional<std::string> exe_path;

  bool operator==(const ActiveAppWindow&) const = default;
};

void to_json(nlohmann::ordered_json& out, const ActiveAppWindow& window);

// A point on the screen in the display's own (physical) pixels.
struct ScreenPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;

  bool operator==(const ScreenPoint&) const = default;
};

// Written as [x, y], the pair the web side reads.
void to_json(nlohmann::ordered_json& out, const ScreenPoint& point);

// A client window's area in root coordinates, as the X server reports it.
struct ClientArea {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// The centre of the window manager's frame around a client: the area grown by the frame's
// extents, read as _NET_FRAME_EXTENTS gives them (left, right, top, bottom). No extents at all
// means no frame; extents of another count, or an empty area, answer none.
std::optional<ScreenPoint> frame_centre(const ClientArea& client, const std::vector<unsigned long>* extents);

// Why an idle reading is missing: this one read failed (the next may work), or the session
// has no source at all any more, so no later read will work either.
enum class IdleGapKind { Failed, SourceGone };

struct IdleGap {
  IdleGapKind kind = IdleGapKind::Failed;
  std::string reason;

  bool operator==(const IdleGap&) const = default;
};

// Milliseconds since the last keyboard or pointer input, or why there is no reading.
using IdleReading = std::expected<std::uint64_t, IdleGap>;

// What the system can say about the user's input and the window in front. The idle reading
// comes from the activity monitor's thread and the window from the main thread: an
// implementation serialises its own system connection.
class InputSampler {
 public:
  virtual ~InputSampler() = default;
  // None where the system has no way to tell (no window in front, no X11, a locked screen).
  virtual std::optional<ActiveAppWindow> active_app_window() = 0;
  // Whether this session can tell idle time at all; the reason when it cannot.
  virtual std::expected<void, std::string> idle_source() = 0;
  virtual IdleReading idle_ms() = 0;
  // The centre of the active window's frame: the point the widget follows to the monitor being
  // worked on. None with no active window, for this program's own windows, and where the
  // system cannot tell (Wayland, no X).
  virtual std::optional<ScreenPoint> foreground_anchor() { return std::nullopt; }
  // Gives the system connection back at quit, once nothing samples any more; later calls
  // answer none.
  virtual void close() {}
};

}  // namespace zendaro::platform
