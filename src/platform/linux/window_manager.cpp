#include "platform/linux/window_manager.hpp"

#include <fmt/format.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
// Xlib's macro would hide the port's own Status type.
#undef Status

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "events/event_bus.hpp"
#include "platform/linux/bridge_script.hpp"
#include "platform/url_opener.hpp"
#include "util/log.hpp"

namespace zendaro::platform {

struct GtkWindowManager::Window {
  GtkWindowManager* owner = nullptr;
  std::string label;
  std::string url;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  GtkCssProvider* css = nullptr;
  WindowState state;
  CloseHandler close_handler;
  bool destroying = false;
  // A fixed-size window's size in GTK's pixels, and how many stray sizes it may still put right.
  int fixed_width = 0, fixed_height = 0, fixed_corrections = 0;
  // A size asked of GTK that no configure has answered yet, and the size it was asked from: a
  // centre right after a resize goes by the new size, not the one still on screen.
  std::optional<PixelSize> resize_asked;
  PixelSize resize_from;
  // Only the widget's kind of window reports where the window manager put it.
  bool watch_placement = false;
  PlacementWatch placement;
  // What the X window was last given, per GdkWindow (a new one after an unrealize starts afresh).
  GdkWindow* applied_for = nullptr;
  std::optional<bool> applied_click_through;
  std::optional<int> applied_functions;
  // Watched for the pointer's reach, with whether it was within reach when last told.
  bool reach_watched = false;
  bool reach_near = false;
  std::optional<LogicalPoint> reach_pointer;
};

namespace {
Error gone(const std::string& label) { return window_not_found(label); }

GdkRGBA to_gdk(Rgba c) { return GdkRGBA{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0}; }

LogicalPoint center_in(const GdkRectangle& area, LogicalSize size) {
  return {area.x + std::floor((area.width - size.width) / 2), area.y + std::floor((area.height - size.height) / 2)};
}

MonitorInfo describe(GdkMonitor* monitor) {
  MonitorInfo info;
  GdkRectangle geometry{}, work{};
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  const char* model = gdk_monitor_get_model(monitor);
  info.name = model ? model : "";
  info.position = {static_cast<double>(geometry.x), static_cast<double>(geometry.y)};
  info.size = {static_cast<double>(geometry.width), static_cast<double>(geometry.height)};
  info.work_position = {static_cast<double>(work.x), static_cast<double>(work.y)};
  info.work_size = {static_cast<double>(work.width), static_cast<double>(work.height)};
  info.scale_factor = gdk_monitor_get_scale_factor(monitor);
  info.primary = monitor == gdk_display_get_primary_monitor(gdk_monitor_get_display(monitor));
  return info;
}

GdkMonitor* primary_gdk_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return nullptr;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  return monitor;
}

#ifdef ZENDARO_SMOKE_HOOKS
// Test builds only: the desktop smoke tests drive the page with a script of their own.
std::string smoke_script() {
  const char* path = std::getenv("ZENDARO_SMOKE_SCRIPT");
  if (!path || !*path) return {};
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Benchmark and test builds only: ZENDARO_BENCH_DELIVERY=function hands replies and events over
// as a function call, so the benchmark can time both ways on one machine.
bool function_call_delivery() {
  const char* how = std::getenv("ZENDARO_BENCH_DELIVERY");
  return how && std::string_view(how) == "function";
}
#endif
}  // namespace

bool is_app_uri(const char* uri) { return uri && g_str_has_prefix(uri, kAppOrigin); }

GtkWindowManager::GtkWindowManager(WebKitWebContext* context, PageChannel& pages, MainThreadExecutor& main_thread,
                                   UrlOpener& urls)
    : context_(context), pages_(pages), main_thread_(main_thread), urls_(urls) {}

GtkWindowManager::~GtkWindowManager() {
  *alive_ = false;
  if (reach_timer_) g_source_remove(reach_timer_);
  if (following_active_) {
    if (GdkDisplay* display = gdk_display_get_default()) {
      gdk_window_remove_filter(gdk_screen_get_root_window(gdk_display_get_default_screen(display)), on_root_event, this);
    }
  }
  destroy_all();
}

void GtkWindowManager::destroy_all() {
  while (!windows_.empty()) {
    Window& w = *windows_.begin()->second;
    gtk_widget_destroy(GTK_WIDGET(w.window));
  }
}

GtkWindowManager::Window* GtkWindowManager::find(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() || it->second->destroying ? nullptr : it->second.get();
}

Status GtkWindowManager::create(const WindowOptions& o) {
  if (o.label.empty()) return fail(Error::validation("a window needs a label"));
  if (windows_.contains(o.label)) return fail(Error::validation("a window labelled '" + o.label + "' already exists"));
  // Checked before anything is made: a refused window leaves nothing half-built.
  Status finite = require_finite(o.size, "window");
  if (finite && o.position) finite = require_finite(*o.position, "window position");
  if (finite && o.min_size) finite = require_finite(*o.min_size, "minimum window");
  if (finite && o.max_size) finite = require_finite(*o.max_size, "maximum window");
  if (!finite) return finite;
  follow_active_windows();
  auto record = std::make_unique<Window>();
  Window& w = *record;
  w.owner = this;
  w.label = o.label;
  w.url = o.url;
  w.state = initial_state(o);

  w.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(w.window, o.title.c_str());
  const PixelSize initial = window_pixels(o.size, screen());
  gtk_window_set_default_size(w.window, initial.width, initial.height);
  gtk_window_set_decorated(w.window, o.decorations);
  gtk_window_set_deletable(w.window, o.closable);
  gtk_window_set_keep_above(w.window, o.always_on_top);
  gtk_window_set_skip_taskbar_hint(w.window, o.skip_taskbar);
  gtk_window_set_skip_pager_hint(w.window, o.skip_taskbar);
  // A window that may not take the keyboard is not given it when it maps either: the widget must
  // leave the person's app in front, or the frontmost probe would book that moment to Zendaro.
  gtk_window_set_focus_on_map(w.window, o.focus && o.focusable);
  gtk_window_set_accept_focus(w.window, o.focusable);
  // UTILITY, not DOCK: a dock would reserve screen space and sit in the panel layer.
  if (is_utility_window(o)) gtk_window_set_type_hint(w.window, GDK_WINDOW_TYPE_HINT_UTILITY);
  w.watch_placement = is_utility_window(o);
  if (o.visible_on_all_workspaces) gtk_window_stick(w.window);
  if (o.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(w.window));
    // A see-through window needs an alpha visual before it is realised.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
      gtk_widget_set_visual(GTK_WIDGET(w.window), visual);
    }
    gtk_widget_set_app_paintable(GTK_WIDGET(w.window), TRUE);
    // Alpha is only blended by a compositing manager; no X shape is drawn in its place.
    if (!gdk_screen_is_composited(screen) && !told_no_compositor_) {
      told_no_compositor_ = true;
      log::error("[WIDGET] no compositing manager: see-through parts show black");
    }
  }

  w.content = webkit_user_content_manager_new();
  const gchar* allow[] = {"zendaro://app/*", nullptr};
  // The bridge exists only on the app's own pages.
  WebKitUserScript* script = webkit_user_script_new(bridge_script(o.label).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(w.content, script);
  webkit_user_script_unref(script);
#ifdef ZENDARO_SMOKE_HOOKS
  if (auto extra = smoke_script(); !extra.empty()) {
    WebKitUserScript* probe = webkit_user_script_new(extra.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(w.content, probe);
    webkit_user_script_unref(probe);
  }
#endif
  g_signal_connect(w.content, "script-message-received::zendaro", G_CALLBACK(on_script_message), &w);
  webkit_user_content_manager_register_script_message_handler(w.content, kMessageHandlerName);

  // The views load only the app's own pages; the chime plays from main's hidden page without a
  // gesture, so autoplay is allowed.
  WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  if (first_view_) {
    w.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first_view_, "user-content-manager",
                                          w.content, "website-policies", policies, nullptr));
  } else {
    w.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                          w.content, "website-policies", policies, nullptr));
  }
  g_object_unref(policies);
  WebKitSettings* settings = webkit_web_view_get_settings(w.view);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
#ifdef ZENDARO_SMOKE_HOOKS
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
#endif
  if (o.transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(w.view, &clear);
  } else if (o.background) {
    GdkRGBA color = to_gdk(*o.background);
    webkit_web_view_set_background_color(w.view, &color);
  }
  g_signal_connect(w.view, "decide-policy", G_CALLBACK(on_decide_policy), &w);
  g_signal_connect(w.view, "load-changed", G_CALLBACK(on_load_changed), &w);
  g_signal_connect(w.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &w);
  // window.open and target=_blank never make windows of their own: those come from shell ops.
  g_signal_connect(w.view, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     return nullptr;
                   }),
                   nullptr);
  gtk_container_add(GTK_CONTAINER(w.window), GTK_WIDGET(w.view));

  g_signal_connect(w.window, "delete-event", G_CALLBACK(on_delete), &w);
  g_signal_connect(w.window, "destroy", G_CALLBACK(on_destroy), &w);
  g_signal_connect(w.window, "window-state-event", G_CALLBACK(on_window_state), &w);
  g_signal_connect(w.window, "configure-event", G_CALLBACK(on_configure), &w);
  g_signal_connect(w.window, "realize", G_CALLBACK(on_realize), &w);
  g_signal_connect(w.window, "focus-in-event", G_CALLBACK(on_focus), &w);
  g_signal_connect(w.window, "focus-out-event", G_CALLBACK(on_focus), &w);

  if (!first_view_) first_view_ = w.view;
  windows_.emplace(o.label, std::move(record));
  if (o.background) (void)set_background(o.label, *o.background);
  apply_geometry(w);
  if (o.position) {
    (void)set_position(o.label, *o.position);
  } else if (o.center) {
    (void)center(o.label);
  }

  const std::string uri = o.url.rfind(kAppOrigin, 0) == 0
                              ? o.url
                              : std::string(kAppOrigin) + o.url.substr(o.url.find_first_not_of('/') == std::string::npos
                                                                           ? o.url.size()
                                                                           : o.url.find_first_not_of('/'));
  webkit_web_view_load_uri(w.view, uri.c_str());
  gtk_widget_show(GTK_WIDGET(w.view));
  if (o.fullscreen) gtk_window_fullscreen(w.window);
  if (o.visible) {
    gtk_widget_show(GTK_WIDGET(w.window));
    if (o.focus && o.focusable) gtk_window_present(w.window);
  }
  for (const auto& listener : opened_) listener(o.label, o.url);
  return {};
}

bool GtkWindowManager::exists(const std::string& label) const { return find(label) != nullptr; }

std::vector<std::string> GtkWindowManager::labels() const {
  std::vector<std::string> out;
  for (const auto& [label, w] : windows_) {
    if (!w->destroying) out.push_back(label);
  }
  return out;
}

std::optional<WindowState> GtkWindowManager::state(const std::string& label) const {
  Window* w = find(label);
  if (!w) return std::nullopt;
  WindowState s = w->state;
  s.title = gtk_window_get_title(w->window) ? gtk_window_get_title(w->window) : "";
  s.visible = gtk_widget_get_visible(GTK_WIDGET(w->window));
  s.focused = s.visible && gtk_window_is_active(w->window);
  int width = 0, height = 0, x = 0, y = 0;
  gtk_window_get_size(w->window, &width, &height);
  gtk_window_get_position(w->window, &x, &y);
  s.size = {static_cast<double>(width), static_cast<double>(height)};
  s.position = {static_cast<double>(x), static_cast<double>(y)};
  s.zoom = webkit_web_view_get_zoom_level(w->view);
  return s;
}

void GtkWindowManager::apply_geometry(Window& w) {
  auto& s = w.state;
  const auto on_screen = screen();
  const PixelSize size = window_pixels(s.size, on_screen);
  GdkGeometry hints{};
  int mask = 0;
  if (!s.resizable) {
    // A fixed window is exactly its size. Its bounds and size change one call at a time, and
    // applying the bounds alone sent GTK through sizes nobody asked for (the new minimum with
    // the old height).
    hints.min_width = hints.max_width = size.width;
    hints.min_height = hints.max_height = size.height;
    mask = GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE;
  } else if (s.min_size) {
    const PixelSize min = window_pixels(*s.min_size, on_screen);
    hints.min_width = min.width;
    hints.min_height = min.height;
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (s.resizable && s.max_size) {
    const PixelSize max = window_pixels(*s.max_size, on_screen);
    hints.max_width = max.width;
    hints.max_height = max.height;
    mask |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(w.window, nullptr, &hints, static_cast<GdkWindowHints>(mask));
  // A fixed window is held by those hints, not by GTK's own fixed mode: that one makes the window
  // the view's natural size, which a web view keeps at its last allocation, so a fixed window could
  // grow but never shrink (the journey's 1240x720 window stayed that big as the popup).
  gtk_window_set_resizable(w.window, TRUE);
  gtk_widget_set_size_request(GTK_WIDGET(w.view), -1, -1);
  // GTK floors a fixed-size window at its default size on every later relayout, so the default
  // follows the size: a popup smaller than the window's first size keeps its own height.
  gtk_window_set_default_size(w.window, size.width, size.height);
  int width = 0, height = 0;
  gtk_window_get_size(w.window, &width, &height);
  if (width != size.width || height != size.height) {
    w.resize_asked = size;
    w.resize_from = {width, height};
  }
  gtk_window_resize(w.window, size.width, size.height);
  w.fixed_width = size.width;
  w.fixed_height = size.height;
  w.fixed_corrections = s.resizable ? 0 : 3;
}

std::optional<ScreenBox> GtkWindowManager::screen() const { return screen_box(monitors()); }

void GtkWindowManager::apply_input_shape(Window& w) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
  if (!gdk) return;
  // Only what changed reaches the X server: the widget makes itself solid again every 400 ms while
  // the pointer is on it, and a functions hint written each time sets the window manager and the
  // compositor to work for nothing.
  if (w.applied_for != gdk) {
    w.applied_for = gdk;
    w.applied_click_through.reset();
    w.applied_functions.reset();
  }
  if (w.applied_click_through != w.state.click_through) {
    if (w.state.click_through) {
      cairo_region_t* nothing = cairo_region_create();
      gdk_window_input_shape_combine_region(gdk, nothing, 0, 0);
      cairo_region_destroy(nothing);
    } else {
      gdk_window_input_shape_combine_region(gdk, nullptr, 0, 0);
    }
    w.applied_click_through = w.state.click_through;
  }
  int functions = GDK_FUNC_ALL;
  // With GDK_FUNC_ALL set, the listed functions are the ones taken away.
  if (!w.state.maximizable) functions |= GDK_FUNC_MAXIMIZE;
  if (!w.state.minimizable) functions |= GDK_FUNC_MINIMIZE;
  if (!w.state.closable) functions |= GDK_FUNC_CLOSE;
  if (!w.state.resizable) functions |= GDK_FUNC_RESIZE;
  if (w.applied_functions != functions) {
    gdk_window_set_functions(gdk, static_cast<GdkWMFunction>(functions));
    w.applied_functions = functions;
  }
}

Status GtkWindowManager::set_flag(const std::string& label, WindowFlag flag, bool on) {
  Window* w = find(label);
  if (!w) return fail(gone(label));
  auto& s = w->state;
  GtkWindow* win = w->window;
  // Stored first: the geometry and input shape below are worked out from the state.
  record_flag(s, flag, on);
  switch (flag) {
    case WindowFlag::Visible:
      if (on) {
        gtk_widget_show(GTK_WIDGET(win));
      } else {
        gtk_widget_hide(GTK_WIDGET(win));
      }
      break;
    case WindowFlag::Focused:
      if (on && s.focusable) gtk_window_present(win);
      break;
    case WindowFlag::Minimized:
      if (on) {
        gtk_window_iconify(win);
      } else {
        gtk_window_deiconify(win);
      }
      break;
    case WindowFlag::Maximized:
      if (on) {
        gtk_window_maximize(win);
      } else {
        gtk_window_unmaximize(win);
      }
      break;
    case WindowFlag::Fullscreen:
      if (on) {
        gtk_window_fullscreen(win);
      } else {
        gtk_window_unfullscreen(win);
      }
      break;
    case WindowFlag::Resizable:
      apply_geometry(*w);
      apply_input_shape(*w);
      break;
    case WindowFlag::Maximizable:
    case WindowFlag::Minimizable:
    case WindowFlag::ClickThrough:
      apply_input_shape(*w);
      break;
    case WindowFlag::Closable:
      gtk_window_set_deletable(win, on);
      apply_input_shape(*w);
      break;
    case WindowFlag::Decorations:
      gtk_window_set_decorated(win, on);
      break;
    case WindowFlag::Shadow:
      // The window manager draws shadows on X11; the setting is kept for the state only.
      break;
    case WindowFlag::AlwaysOnTop:
      gtk_window_set_keep_above(win, on);
      if (on && gtk_widget_get_visible(GTK_WIDGET(win))) {
        if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(win))) gdk_window_raise(gdk);
      }
      break;
    case WindowFlag::SkipTaskbar:
      gtk_window_set_skip_taskbar_hint(win, on);
      gtk_window_set_skip_pager_hint(win, on);
      break;
    case WindowFlag::AcceptFocus: {
      const bool held = gtk_window_is_active(win);
      gtk_window_set_accept_focus(win, on);
      if (!on && held) hand_keyboard_back();
      break;
    }
  }
  return {};
}

namespace {
std::optional<std::uint64_t> read_active_window(Display* x, ::Window root) {
  static Atom active = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<std::uint64_t> out;
  if (XGetWindowProperty(x, root, active, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data) {
    out = static_cast<std::uint64_t>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data) XFree(data);
  return out;
}
}  // namespace

void GtkWindowManager::follow_active_windows() {
  if (following_active_) return;
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return;
  following_active_ = true;
  GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
  gdk_window_set_events(root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
  gdk_window_add_filter(root, on_root_event, this);
  if (auto now = read_active_window(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(root))) active_history_.push_back(*now);
}

GdkFilterReturn GtkWindowManager::on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkWindowManager*>(data);
  auto* event = static_cast<XEvent*>(xevent);
  if (event->type != PropertyNotify) return GDK_FILTER_CONTINUE;
  Display* x = event->xproperty.display;
  static Atom active = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
  if (event->xproperty.atom != active) return GDK_FILTER_CONTINUE;
  auto now = read_active_window(x, event->xproperty.window);
  if (!now || *now == 0) return GDK_FILTER_CONTINUE;
  auto& history = self->active_history_;
  std::erase(history, *now);
  history.insert(history.begin(), *now);
  constexpr std::size_t kKept = 16;
  if (history.size() > kKept) history.resize(kKept);
  return GDK_FILTER_CONTINUE;
}

void GtkWindowManager::hand_keyboard_back() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return;
  std::vector<std::uint64_t> own;
  for (const auto& [label, w] : windows_) {
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w->window))) own.push_back(GDK_WINDOW_XID(gdk));
  }
  auto target = hand_back_target(active_history_, own);
  if (!target) return;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  ::Window root = GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_display_get_default_screen(display)));
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<::Window>(*target);
  event.xclient.message_type = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  // Source 2: a pager acting for the person, which window managers honour without focus-stealing checks.
  event.xclient.data.l[0] = 2;
  event.xclient.data.l[1] = static_cast<long>(gdk_x11_display_get_user_time(display));
  event.xclient.data.l[2] = 0;
  XSendEvent(x, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(x);
}

std::pair<bool, bool> GtkWindowManager::near_pointer(Window& w, const std::optional<LogicalPoint>& cursor,
                                                     double far) const {
  if (!cursor || !gtk_widget_get_visible(GTK_WIDGET(w.window))) return {false, false};
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(w.window, &x, &y);
  gtk_window_get_size(w.window, &width, &height);
  const LogicalPoint at{static_cast<double>(x), static_cast<double>(y)};
  const LogicalSize size{static_cast<double>(width), static_cast<double>(height)};
  return {pointer_within_reach(*cursor, at, size, kPointerReachMargin), pointer_within_reach(*cursor, at, size, far)};
}

// A pointer query a few times a second while a window is watched: one X round trip, where a
// page's poll would cost a shell op every 90 ms. Far from every watched window the query comes
// less often: the pointer needs longer than that to cross the distance.
constexpr guint kReachTickMs = 90;
constexpr guint kReachFarTickMs = 300;
constexpr double kReachFarPx = 300;

gboolean GtkWindowManager::on_reach_tick(gpointer data) {
  auto* self = static_cast<GtkWindowManager*>(data);
  struct Told {
    std::string label;
    bool near;
  };
  std::vector<Told> told;
  bool any = false;
  bool close = false;
  const auto cursor = self->cursor_position();
  for (auto& [label, w] : self->windows_) {
    if (!w->reach_watched || w->destroying) continue;
    any = true;
    const auto [near, within] = self->near_pointer(*w, cursor, kReachFarPx);
    close = close || within;
    // Told when it comes or goes, and each move while within reach.
    if (near != w->reach_near || (near && cursor != w->reach_pointer)) told.push_back({label, near});
    w->reach_near = near;
    w->reach_pointer = cursor;
  }
  if (!any) {
    self->reach_timer_ = 0;
    return G_SOURCE_REMOVE;
  }
  for (const auto& t : told) {
    for (const auto& listener : self->reach_listeners_) listener(t.label, t.near, cursor);
  }
  const guint next = close ? kReachTickMs : kReachFarTickMs;
  if (next == self->reach_interval_) return G_SOURCE_CONTINUE;
  self->reach_interval_ = next;
  self->reach_timer_ = g_timeout_add(next, on_reach_tick, self);
  return G_SOURCE_REMOVE;
}

Result<bool> GtkWindowManager::watch_pointer_reach(const std::string& label, bool watch) {
  Window* w = find(label);
  if (!w) return fail(gone(label));
  w->reach_watched = watch;
  w->reach_pointer = cursor_position();
  w->reach_near = watch && near_pointer(*w, w->reach_pointer, kReachFarPx).first;
  if (watch && !reach_timer_) {
    reach_interval_ = kReachTickMs;
    reach_timer_ = g_timeout_add(kReachTickMs, on_reach_tick, this);
  }
  return w->reach_near;
}

void GtkWindowManager::on_pointer_reach(ReachListener listener) { reach_listeners_.push_back(std::move(listener)); }

Status GtkWindowManager::set_title(const std::string& label, const std::string& title) {
  Window* w = find(label);
  if (!w) return fail(gone(label));
  gtk_window_set_title(w->window, title.c_str());
  w->state.title = title;
  return {};
}

Status GtkWindowManager::set_size(const std::string& label, LogicalSize size) {
  Window* w = find(label);
  if (!w) return fail(gone(label));
  if (auto finite = require_finite(size, "window"); !finite) return finite;
  if (size.width < 1 || size.height < 1) return fail(Error::validation("a window size must be positive"));
  w->state.size = size;
  apply_geometry(*w);
  return {};
}

Status GtkWindowManager::set_min_size(const std::string& label, std::optional<LogicalSize> size) {
  Window* w = find(label);
  if (!w) return fail(gone(label));
  if (size) {
    if (auto finite = require_finite(*size, "minimum window"); !finite) return finite;
  }
  w->state.min_size = size;
  apply_geometry(*w);
  return {};
}

Status GtkWindowManager::set_max_size(const std::string& label, std::optional<LogicalSize> size) {
  Window* w = find(label);
  if (!w) return fail(gone(label));
  if (size) {
    if (auto finite = require_finite(*size, "maximum window"); !finite) return finite;
  }
  w->state.max_size = size;
  apply_geometry(*w);
  return {};
}

Status GtkWindowManager::set_position(const std::string& label, LogicalPoint position) {
  Window* w = find(label);
  if (!w) return fail(gone(label));
  if (auto finite = require_finite(position, "window position"); !finite) return finite;
  const PixelPoint at = window_pixels(position, screen());
  if (w->watch_placement) w->placement.asked = at;
  gtk_window_move(w->window, at.x, at.y);
  return {};
}

Status GtkWindowManager::center(const std::string& label) {
  Window* w = find(label);
  if (!w) return fail(gone(label));
  GdkMonitor* monitor = nullptr;
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w->window))) {
    monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk);
  }
  if (!monitor) monitor = primary_gdk_monitor();
  if (!monitor) return fail(Error::internal("no monitor to centre on"));
  GdkRectangle work{};
  gdk_monitor_get_workarea(monitor, &work);
  int width = 0, height = 0;
  gtk_window_get_size(w->window, &width, &height);
  if (w->resize_asked) {
    width = w->resize_asked->width;
    height = w->resize_asked->height;
  }
  const auto at = center_in(work, {static_cast<double>(width), static_cast<double>(height)});
  gtk_window_move(w->window, static_cast<int>(at.x), static_cast<int>(at.y));
  return {};
}

Status GtkWindowManager::set_background(const std::string& label, Rgba color) {
  Window* w = find(label);
  if (!w) return fail(gone(label));
  if (color.a < 255 && !gtk_widget_get_app_paintable(GTK_WIDGET(w->window))) {
    return fail(Error::internal("window '" + label + "' was not created transparent"));
  }
  if (!w->css) {
    w->css = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(w->window)), GTK_STYLE_PROVIDER(w->css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  const std::string css =
      fmt::format("window {{ background-color: rgba({},{},{},{:.3f}); }}", color.r, color.g, color.b, color.a / 255.0);
  gtk_css_provider_load_from_data(w->css, css.c_str(), -1, nullptr);
  return {};
}

Status GtkWindowManager::set_webview_background(const std::string& label, Rgba color) {
  Window* w = find(label);
  if (!w) return fail(gone(label));
  GdkRGBA rgba = to_gdk(color);
  webkit_web_view_set_background_color(w->view, &rgba);
  return {};
}

Status GtkWindowManager::set_zoom(const std::string& label, double zoom) {
  Window* w = find(label);
  if (!w) return fail(gone(label));
  webkit_web_view_set_zoom_level(w->view, zoom);
  return {};
}

Status GtkWindowManager::start_dragging(const std::string& label) {
  Window* w = find(label);
  if (!w) return fail(gone(label));
  auto cursor = cursor_position();
  if (!cursor) return fail(Error::internal("no pointer to drag with"));
  gtk_window_begin_move_drag(w->window, 1, static_cast<int>(cursor->x), static_cast<int>(cursor->y), GDK_CURRENT_TIME);
  return {};
}

Status GtkWindowManager::request_close(const std::string& label) {
  Window* w = find(label);
  if (!w) return fail(gone(label));
  // The same path as the title bar's close button: delete-event, then the close handler.
  gtk_window_close(w->window);
  return {};
}

Status GtkWindowManager::destroy(const std::string& label) {
  Window* w = find(label);
  if (!w) return fail(gone(label));
  gtk_widget_destroy(GTK_WIDGET(w->window));
  return {};
}

void GtkWindowManager::set_close_handler(const std::string& label, CloseHandler handler) {
  if (Window* w = find(label)) w->close_handler = std::move(handler);
}

void GtkWindowManager::on_window_opened(WindowListener listener) { opened_.push_back(std::move(listener)); }
void GtkWindowManager::on_window_closed(WindowListener listener) { closed_.push_back(std::move(listener)); }
void GtkWindowManager::on_focus_changed(FocusListener listener) { focus_.push_back(std::move(listener)); }

gboolean GtkWindowManager::on_focus(GtkWidget*, GdkEventFocus* event, gpointer data) {
  auto* w = static_cast<Window*>(data);
  const bool focused = event->in != 0;
  // The listeners may close windows: they work on a copy of the label.
  const std::string label = w->label;
  for (const auto& listener : w->owner->focus_) listener(label, focused);
  return FALSE;
}

std::vector<MonitorInfo> GtkWindowManager::monitors() const {
  std::vector<MonitorInfo> out;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return out;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) out.push_back(describe(gdk_display_get_monitor(display, i)));
  return out;
}

std::optional<MonitorInfo> GtkWindowManager::primary_monitor() const {
  GdkMonitor* monitor = primary_gdk_monitor();
  if (!monitor) return std::nullopt;
  return describe(monitor);
}

std::optional<MonitorInfo> GtkWindowManager::monitor_of(const std::string& label) const {
  Window* w = find(label);
  if (!w) return std::nullopt;
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w->window))) {
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk)) {
      return describe(monitor);
    }
  }
  return primary_monitor();
}

std::string GtkWindowManager::page_origin() const { return "zendaro://app"; }

std::optional<LogicalPoint> GtkWindowManager::cursor_position() const {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::nullopt;
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return LogicalPoint{static_cast<double>(x), static_cast<double>(y)};
}

PageChannel::Send GtkWindowManager::sender(const std::string& label) {
  std::weak_ptr<bool> alive = alive_;
#ifdef ZENDARO_SMOKE_HOOKS
  const bool as_call = function_call_delivery();
#else
  constexpr bool as_call = false;
#endif
  // Replies and events may come from any thread; the web view is touched on the main thread.
  return [this, alive, label, as_call](std::string text) {
    main_thread_.post([this, alive, label, as_call, text = std::move(text)] {
      auto still = alive.lock();
      if (!still || !*still) return;
      Window* target = find(label);
      // Only the app's own page hears the native side.
      if (!target || !is_app_uri(webkit_web_view_get_uri(target->view))) return;
      if (as_call) {
        webkit_web_view_call_async_javascript_function(target->view, kDeliveryBody, -1, delivery_arguments(text), nullptr,
                                                       nullptr, nullptr, nullptr, nullptr);
        return;
      }
      const std::string script = delivery_script(text);
      webkit_web_view_evaluate_javascript(target->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
    });
  };
}

void GtkWindowManager::attach_bridge(Window& w) { pages_.open_window(w.label, sender(w.label)); }

void GtkWindowManager::forget(Window& w) {
  const std::string label = w.label;
  const std::string url = w.url;
  pages_.close_window(label);
  g_signal_handlers_disconnect_by_data(w.view, &w);
  g_signal_handlers_disconnect_by_data(w.content, &w);
  g_signal_handlers_disconnect_by_data(w.window, &w);
  if (first_view_ == w.view) first_view_ = nullptr;
  if (w.css) g_object_unref(w.css);
  if (w.content) g_object_unref(w.content);
  windows_.erase(label);
  for (const auto& listener : closed_) listener(label, url);
}

void GtkWindowManager::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (w->destroying || !is_app_uri(webkit_web_view_get_uri(w->view))) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  // The label is the one of the view that posted, never one the page names.
  w->owner->pages_.handle(w->label, text, w->owner->sender(w->label));
  g_free(text);
}

gboolean GtkWindowManager::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                            WebKitPolicyDecisionType type, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_uri(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  // Links out of the app open in the user's browser or mail program, never inside the window.
  if (uri && is_openable_url(uri)) {
    if (auto opened = w->owner->urls_.open(uri); !opened) {
      log::error("[APP] could not open {}: {}", uri, opened.error().message());
    }
  }
  return TRUE;
}

void GtkWindowManager::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* w = static_cast<Window*>(data);
  // Each committed load of an app page is a fresh page: it listens afresh.
  if (event == WEBKIT_LOAD_COMMITTED && is_app_uri(webkit_web_view_get_uri(view))) w->owner->attach_bridge(*w);
}

gboolean GtkWindowManager::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (w->close_handler && w->close_handler()) return TRUE;
  return FALSE;
}

void GtkWindowManager::on_destroy(GtkWidget*, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (w->destroying) return;
  w->destroying = true;
  w->owner->forget(*w);
}

gboolean GtkWindowManager::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (w->watch_placement) {
    if (auto line = placement_mismatch(w->placement, {event->x, event->y})) log::info("{}", *line);
  }
  // The window manager has answered the resize, with that size or one it preferred.
  if (w->resize_asked && PixelSize{event->width, event->height} != w->resize_from) w->resize_asked.reset();
  if (w->state.resizable || w->fixed_corrections <= 0) return FALSE;
  if (event->width == w->fixed_width && event->height == w->fixed_height) return FALSE;
  // A late configure of an earlier request (the old height after a size change) becomes GTK's
  // size, and since its last request already matches the fixed size it never asks again: the
  // X window is put back to that size itself, a few times at most in case something insists.
  --w->fixed_corrections;
  log::info("[WINDOW] '{}' was configured to {}x{}; putting it back to its fixed {}x{}", w->label, event->width,
            event->height, w->fixed_width, w->fixed_height);
  gdk_window_resize(event->window, w->fixed_width, w->fixed_height);
  return FALSE;
}

gboolean GtkWindowManager::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* w = static_cast<Window*>(data);
  w->state.minimized = event->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
  w->state.maximized = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
  w->state.fullscreen = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
  return FALSE;
}

void GtkWindowManager::on_realize(GtkWidget*, gpointer data) {
  auto* w = static_cast<Window*>(data);
  w->owner->apply_input_shape(*w);
}

void GtkWindowManager::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                                 gpointer data) {
  auto* w = static_cast<Window*>(data);
  log::error("[APP] the web view of window '{}' ended ({}); reloading it", w->label, static_cast<int>(reason));
  webkit_web_view_reload(view);
}

}  // namespace zendaro::platform
