#pragma once

#include <map>
#include <type_traits>

#include "platform/window_manager.hpp"

namespace zendaro::platform {

// Windows as records: what the test host and the unit tests read back instead of pixels.
class FakeWindowManager final : public WindowManager {
 public:
  FakeWindowManager();

  Status create(const WindowOptions& options) override;
  bool exists(const std::string& label) const override;
  std::vector<std::string> labels() const override;
  std::optional<WindowState> state(const std::string& label) const override;

  Status set_flag(const std::string& label, WindowFlag flag, bool on) override;
  Status set_title(const std::string& label, const std::string& title) override;
  Status set_size(const std::string& label, LogicalSize size) override;
  Status set_min_size(const std::string& label, std::optional<LogicalSize> size) override;
  Status set_max_size(const std::string& label, std::optional<LogicalSize> size) override;
  Status set_position(const std::string& label, LogicalPoint position) override;
  Status center(const std::string& label) override;
  Status set_background(const std::string& label, Rgba color) override;
  Status set_webview_background(const std::string& label, Rgba color) override;
  Status set_zoom(const std::string& label, double zoom) override;
  Status start_dragging(const std::string& label) override;
  Status request_close(const std::string& label) override;
  Status destroy(const std::string& label) override;

  void set_close_handler(const std::string& label, CloseHandler handler) override;
  void on_window_opened(WindowListener listener) override;
  void on_window_closed(WindowListener listener) override;
  void on_focus_changed(FocusListener listener) override;

  Result<bool> watch_pointer_reach(const std::string& label, bool watch) override;
  void on_pointer_reach(ReachListener listener) override;

  std::vector<MonitorInfo> monitors() const override;
  std::optional<MonitorInfo> primary_monitor() const override;
  std::optional<MonitorInfo> monitor_of(const std::string& label) const override;
  std::optional<LogicalPoint> cursor_position() const override;
  std::string page_origin() const override { return origin_; }

  // Test controls.
  void set_page_origin(std::string origin) { origin_ = std::move(origin); }
  void set_monitors(std::vector<MonitorInfo> monitors) { monitors_ = std::move(monitors); }
  // Moves the pointer; watched windows hear when it comes within reach or leaves.
  void set_cursor(std::optional<LogicalPoint> cursor);
  std::optional<Rgba> background(const std::string& label) const;
  std::optional<Rgba> webview_background(const std::string& label) const;
  // What the person does outside the app: the window gains or loses the focus, and the focus
  // listeners hear of it. Nothing else of the fake moves the focus while it tells anyone.
  Status set_focused(const std::string& label, bool focused);
  // Makes every later call for this window fail, as a window the system no longer answers for.
  void break_window(const std::string& label) { broken_.insert_or_assign(label, true); }

 private:
  struct Window {
    WindowState state;
    std::optional<Rgba> background;
    std::optional<Rgba> webview_background;
    CloseHandler close_handler;
  };
  Window* find(const std::string& label);
  Result<Window*> writable(const std::string& label);
  // Applies `change` to a window that still answers; a change may refuse by answering a failed Status.
  template <class Change>
  Status with_window(const std::string& label, Change&& change) {
    auto w = writable(label);
    if (!w) return fail(w.error());
    if constexpr (std::is_void_v<std::invoke_result_t<Change, Window&>>) {
      change(**w);
      return {};
    } else {
      return change(**w);
    }
  }

  void tell_reach();

  std::map<std::string, Window> windows_;
  // Watched windows with whether the pointer was within reach when last told.
  std::map<std::string, bool> reach_;
  std::vector<ReachListener> reach_listeners_;
  std::map<std::string, bool> broken_;
  std::vector<WindowListener> opened_;
  std::vector<WindowListener> closed_;
  std::vector<FocusListener> focus_;
  std::vector<MonitorInfo> monitors_;
  std::optional<LogicalPoint> cursor_;
  std::string origin_ = "zendaro://app";
};

}  // namespace zendaro::platform
