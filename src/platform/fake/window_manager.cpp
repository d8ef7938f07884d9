/*
 * Keeps windows as records in a map by label and answers queries from them. Most changes pass
 * through with_window(), which refuses missing or broken windows and then runs a small change on
 * the record. Listeners are called directly on the caller's thread, after the record has changed.
 * Watched windows are checked again by tell_reach() after set_cursor(), set_position() and a
 * visibility change through set_flag(). No lock is taken, so calls from several threads must not
 * overlap.
 */
#include "platform/fake/window_manager.hpp"

#include <algorithm>

namespace zendaro::platform {

// The work area starts 32 below the top and is 768 high, which fills the 800 of the screen.
FakeWindowManager::FakeWindowManager() {
  MonitorInfo screen;
  screen.name = "fake-0";
  screen.primary = true;
  screen.size = {1280, 800};
  screen.work_position = {0, 32};
  screen.work_size = {1280, 768};
  monitors_.push_back(screen);
}

FakeWindowManager::Window* FakeWindowManager::find(const std::string& label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : &it->second;
}

// The pointer leads into windows_ and holds only until that window is erased; a std::map keeps it
// valid while others come and go.
Result<FakeWindowManager::Window*> FakeWindowManager::writable(const std::string& label) {
  Window* w = find(label);
  if (!w) return fail(window_not_found(label));
  if (broken_.contains(label)) return fail(Error::internal("window '" + label + "' does not answer"));
  return w;
}

Status FakeWindowManager::create(const WindowOptions& o) {
  if (o.label.empty()) return fail(Error::validation("a window needs a label"));
  if (windows_.contains(o.label)) return fail(Error::validation("a window labelled '" + o.label + "' already exists"));
  Window w;
  w.state = initial_state(o);
  auto& s = w.state;
  s.position = o.position.value_or(LogicalPoint{});
  s.visible = o.visible;
  s.focused = o.visible && o.focus;
  s.fullscreen = o.fullscreen;
  w.background = o.background;
  // The new window is not in the map yet, so clearing the focus of the others leaves its own flag
  // alone.
  if (s.focused) {
    for (auto& [label, other] : windows_) other.state.focused = false;
  }
  windows_.emplace(o.label, std::move(w));
  // Comes after the insertion because center() looks the window up by label. On the default screen
  // an 800 by 600 window lands at x (1280 - 800) / 2 = 240 and y 32 + (768 - 600) / 2 = 116.
  if (o.center) (void)center(o.label);
  for (const auto& listener : opened_) listener(o.label, o.url);
  return {};
}

bool FakeWindowManager::exists(const std::string& label) const { return windows_.contains(label); }

std::vector<std::string> FakeWindowManager::labels() const {
  std::vector<std::string> out;
  // Map order, so the labels come out sorted and not in order of creation.
  for (const auto& [label, w] : windows_) out.push_back(label);
  return out;
}

std::optional<WindowState> FakeWindowManager::state(const std::string& label) const {
  auto it = windows_.find(label);
  // A broken window gives no state, though exists() and labels() still report it.
  if (it == windows_.end() || broken_.contains(label)) return std::nullopt;
  return it->second.state;
}

// The switch adds what a flag does to visibility and focus. Hiding or minimizing drops the focus,
// and the switch does not give it back on showing or restoring.
Status FakeWindowManager::set_flag(const std::string& label, WindowFlag flag, bool on) {
  auto changed = with_window(label, [&](Window& w) {
    auto& s = w.state;
    record_flag(s, flag, on);
    switch (flag) {
      case WindowFlag::Visible:
        s.visible = on;
        if (!on) s.focused = false;
        break;
      case WindowFlag::Focused:
        // For a hidden or unfocusable window this step is skipped and the call still succeeds.
        // Otherwise the others lose the focus first, so that one window holds it.
        if (on && s.visible && s.focusable) {
          for (auto& [other_label, other] : windows_) other.state.focused = false;
          s.focused = true;
        }
        break;
      case WindowFlag::Minimized:
        if (on) s.focused = false;
        break;
      case WindowFlag::AcceptFocus:
        // Letting go hands the keyboard back: the fake's other windows are the app's own, so it
        // goes to none of them.
        if (!on) s.focused = false;
        break;
      default:
        break;
    }
  });
  // A hidden window is out of reach, so the listeners must hear of it although the pointer did not
  // move.
  if (changed && flag == WindowFlag::Visible) tell_reach();
  return changed;
}

Status FakeWindowManager::set_title(const std::string& label, const std::string& title) {
  return with_window(label, [&](Window& w) { w.state.title = title; });
}

Status FakeWindowManager::set_size(const std::string& label, LogicalSize size) {
  return with_window(label, [&](Window& w) {
    auto& s = w.state;
    // The minimum is applied first, so the maximum wins when they clash: width 200 with minimum
    // 400 and maximum 300 becomes 400, then 300.
    if (s.min_size) size = {std::max(size.width, s.min_size->width), std::max(size.height, s.min_size->height)};
    if (s.max_size) size = {std::min(size.width, s.max_size->width), std::min(size.height, s.max_size->height)};
    s.size = size;
  });
}

Status FakeWindowManager::set_min_size(const std::string& label, std::optional<LogicalSize> size) {
  // The current size stays as it is; the limit takes part from the next set_size().
  return with_window(label, [&](Window& w) { w.state.min_size = size; });
}

Status FakeWindowManager::set_max_size(const std::string& label, std::optional<LogicalSize> size) {
  return with_window(label, [&](Window& w) { w.state.max_size = size; });
}

Status FakeWindowManager::set_position(const std::string& label, LogicalPoint position) {
  auto moved = with_window(label, [&](Window& w) { w.state.position = position; });
  if (moved) tell_reach();
  return moved;
}

Status FakeWindowManager::center(const std::string& label) {
  return with_window(label, [&](Window& w) {
    const auto& screen = monitors_.front();
    auto& s = w.state;
    s.position = {screen.work_position.x + (screen.work_size.width - s.size.width) / 2,
                  screen.work_position.y + (screen.work_size.height - s.size.height) / 2};
  });
}

Status FakeWindowManager::set_background(const std::string& label, Rgba color) {
  return with_window(label, [&](Window& w) -> Status {
    // An alpha below 255 needs a window created transparent. The refusal comes back through
    // with_window() and the old colour stays.
    if (color.a < 255 && !w.state.transparent) {
      return fail(Error::internal("window '" + label + "' was not created transparent"));
    }
    w.background = color;
    return {};
  });
}

Status FakeWindowManager::set_webview_background(const std::string& label, Rgba color) {
  return with_window(label, [&](Window& w) { w.webview_background = color; });
}

Status FakeWindowManager::set_zoom(const std::string& label, double zoom) {
  return with_window(label, [&](Window& w) { w.state.zoom = zoom; });
}

Status FakeWindowManager::start_dragging(const std::string& label) {
  return with_window(label, [](Window&) {});
}

Status FakeWindowManager::request_close(const std::string& label) {
  return with_window(label, [&](Window& w) -> Status {
    // A copy: the handler may close windows, and destroy() drops this one.
    auto handler = w.close_handler;
    // A handler that answers true keeps the window open; false, or no handler, leads to destroy().
    if (handler && handler()) return {};
    return destroy(label);
  });
}

Status FakeWindowManager::destroy(const std::string& label) {
  // Looked up directly and not through writable(), so a broken window can still be destroyed.
  auto it = windows_.find(label);
  if (it == windows_.end()) return fail(window_not_found(label));
  // Copied before the erase, since the listeners are told the url of a record that is already
  // gone.
  const std::string url = it->second.state.url;
  windows_.erase(it);
  // Labels can be used again: without these two erasures a new window of the same label would
  // start out broken or already watched.
  broken_.erase(label);
  reach_.erase(label);
  for (const auto& listener : closed_) listener(label, url);
  return {};
}

void FakeWindowManager::set_close_handler(const std::string& label, CloseHandler handler) {
  if (Window* w = find(label)) w->close_handler = std::move(handler);
}

void FakeWindowManager::on_window_opened(WindowListener listener) { opened_.push_back(std::move(listener)); }
void FakeWindowManager::on_window_closed(WindowListener listener) { closed_.push_back(std::move(listener)); }
void FakeWindowManager::on_focus_changed(FocusListener listener) { focus_.push_back(std::move(listener)); }

Status FakeWindowManager::set_focused(const std::string& label, bool focused) {
  auto changed = with_window(label, [focused](Window& w) {
    w.state.focused = focused;
  });
  if (!changed) return changed;
  // Told even when the window had the same focus value before.
  for (const auto& listener : focus_) listener(label, focused);
  return {};
}

std::vector<MonitorInfo> FakeWindowManager::monitors() const { return monitors_; }

std::optional<MonitorInfo> FakeWindowManager::primary_monitor() const {
  if (monitors_.empty()) return std::nullopt;
  return monitors_.front();
}

std::optional<MonitorInfo> FakeWindowManager::monitor_of(const std::string& label) const {
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  const auto& p = it->second.state.position;
  for (const auto& m : monitors_) {
    // The window's top-left corner decides. Right and bottom edges are excluded: on a monitor at x
    // 0 with width 1280, 1279 is inside and 1280 is not. A corner on no monitor falls back to
    // primary_monitor().
    if (p.x >= m.position.x && p.y >= m.position.y && p.x < m.position.x + m.size.width &&
        p.y < m.position.y + m.size.height) {
      return m;
    }
  }
  return primary_monitor();
}

std::optional<LogicalPoint> FakeWindowManager::cursor_position() const { return cursor_; }

namespace {
// An unknown pointer position or a hidden window counts as out of reach.
bool near_window(const std::optional<LogicalPoint>& cursor, const WindowState& s) {
  return cursor && s.visible && pointer_within_reach(*cursor, s.position, s.size, kPointerReachMargin);
}
}  // namespace

void FakeWindowManager::set_cursor(std::optional<LogicalPoint> cursor) {
  cursor_ = cursor;
  tell_reach();
}

void FakeWindowManager::tell_reach() {
  // Collected first and told afterwards, because a listener may start or stop a watch or destroy a
  // window, which would alter reach_ under the loop. Staying out of reach is silent, while leaving
  // is told once.
  std::vector<std::pair<std::string, bool>> told;
  for (auto& [label, near] : reach_) {
    auto it = windows_.find(label);
    const bool now = it != windows_.end() && near_window(cursor_, it->second.state);
    // Each move within reach is told too, as the desktop's watch does.
    if (now != near || now) told.emplace_back(label, near = now);
  }
  for (const auto& [label, near] : told) {
    for (const auto& listener : reach_listeners_) listener(label, near, cursor_);
  }
}

Result<bool> FakeWindowManager::watch_pointer_reach(const std::string& label, bool watch) {
  auto w = writable(label);
  if (!w) return fail(w.error());
  const bool near = near_window(cursor_, (*w)->state);
  if (watch) {
    // Stored as the value tell_reach() compares with next; the caller learns it from the answer
    // and no listener is called.
    reach_.insert_or_assign(label, near);
  } else {
    reach_.erase(label);
  }
  return near;
}

void FakeWindowManager::on_pointer_reach(ReachListener listener) { reach_listeners_.push_back(std::move(listener)); }

std::optional<Rgba> FakeWindowManager::background(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? std::nullopt : it->second.background;
}

std::optional<Rgba> FakeWindowManager::webview_background(const std::string& label) const {
  auto it = windows_.find(label);
  // An unknown label and a colour that was not set both give an empty answer.
  return it == windows_.end() ? std::nullopt : it->second.webview_background;
}

}  // namespace zendaro::platform
