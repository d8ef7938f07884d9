/*
 * Implements the WindowManager interface with GTK and WebKitGTK. Calls about one window name it by
 * label, which find() turns into the Window record owned by windows_. Events come the other way:
 * GTK, GDK, GLib and WebKit call the static on_* functions, whose gpointer carries the object they
 * work for. From there news goes out through pages_ and the listener vectors. The manager's state
 * is shared by these callbacks and the public calls, so a change to one has to allow for the other
 * running between two events.
 */
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <utility>
#include <memory>
#include <string>

#include "platform/page_channel.hpp"
#include "platform/window_manager.hpp"

namespace zendaro {
// A forward declaration is enough here because the class holds only a reference; code that calls
// the executor needs its full header.
class MainThreadExecutor;
}  // namespace zendaro

namespace zendaro::platform {

class UrlOpener;

inline constexpr const char* kAppOrigin = "zendaro://app/";

// Takes a C string because that is the form in which WebKit hands out addresses.
bool is_app_uri(const char* uri);

// One GtkWindow + WebKitWebView per label, all on one web context; later views are related to
// the first so every window shares its web process.
class GtkWindowManager final : public WindowManager {
 public:
  // The three references are kept as members, so the channel, the executor and the opener must
  // outlive the manager.
  GtkWindowManager(WebKitWebContext* context, PageChannel& pages, MainThreadExecutor& main_thread, UrlOpener& urls);
  // Has to be defined where Window is a complete type, because destroying windows_ deletes Window
  // objects through unique_ptr.
  ~GtkWindowManager() override;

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
  std::string page_origin() const override;

  // Closes every window without asking (the program is ending).
  void destroy_all();

  // Declared in the public part so that helpers outside the class can name the type; its layout
  // stays out of this header.
  struct Window;

 private:
  // The pointer is borrowed from windows_ and dangles once that entry is erased. Constness stops
  // at the unique_ptr, so even a const method gets a Window it can modify.
  Window* find(const std::string& label) const;
  void apply_geometry(Window& w);
  // The monitors' box that sizes and positions from a page are clamped to.
  std::optional<ScreenBox> screen() const;
  void apply_input_shape(Window& w);
  PageChannel::Send sender(const std::string& label);
  void attach_bridge(Window& w);
  void forget(Window& w);
  // The desktop's active windows, newest first, from the root window's _NET_ACTIVE_WINDOW.
  void follow_active_windows();
  void hand_keyboard_back();
  // Whether the pointer is within reach of the window, and within `far` of it.
  std::pair<bool, bool> near_pointer(Window& w, const std::optional<LogicalPoint>& cursor, double far) const;
  // A GLib timeout runs again only while it returns TRUE. After FALSE the source is gone, and its
  // id must not be passed to g_source_remove again.
  static gboolean on_reach_tick(gpointer data);
  // GDK runs a filter before it translates the native event; GDK_FILTER_CONTINUE passes the event
  // on, GDK_FILTER_REMOVE swallows it.
  static GdkFilterReturn on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer data);

  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data);
  // TRUE tells WebKit that the decision was dealt with here; FALSE leaves it to WebKit's default.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
  // TRUE keeps the window open after the user's close request; FALSE lets GTK go on to destroy it.
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data);
  static void on_destroy(GtkWidget*, gpointer data);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data);
  // A widget has its GdkWindow only once it is realized, so settings made on the GdkWindow itself
  // cannot be applied earlier.
  static void on_realize(GtkWidget*, gpointer data);
  static gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer data);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data);

  WebKitWebContext* context_;
  PageChannel& pages_;
  MainThreadExecutor& main_thread_;
  UrlOpener& urls_;
  // Ordered by label, with one entry for each. The unique_ptr keeps a Window at one address for
  // its whole life, whatever happens to other entries.
  std::map<std::string, std::unique_ptr<Window>> windows_;
  WebKitWebView* first_view_ = nullptr;
  bool told_no_compositor_ = false;
  std::vector<WindowListener> opened_;
  std::vector<WindowListener> closed_;
  std::vector<FocusListener> focus_;
  std::vector<ReachListener> reach_listeners_;
  // GLib source ids are above zero, so 0 can stand for no running timer.
  guint reach_timer_ = 0;
  guint reach_interval_ = 0;
  bool following_active_ = false;
  std::vector<std::uint64_t> active_history_;
  // Replies posted from other threads find out through this whether the manager still exists.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zendaro::platform
