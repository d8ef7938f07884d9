#include "platform/linux/input_sampler.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>
#include <gio/gio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "util/log.hpp"

namespace zendaro::platform {

namespace {

constexpr long kMaxPropertyLongs = 4096;
// The sampler reads the screen saver once a second; a probe within that second goes by its
// reading instead of asking the server again.
constexpr auto kScreenSaverReadingFresh = std::chrono::seconds(1);

// Raw bytes of one property; empty when absent or of another type, none when the request
// failed (the window went away between two reads).
std::optional<std::string> property(Display* display, Window window, Atom name, Atom type, int format) {
  Atom actual_type = None;
  int actual_format = 0;
  unsigned long items = 0, remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, name, 0, kMaxPropertyLongs, False, type, &actual_type, &actual_format,
                         &items, &remaining, &data) != Success) {
    return std::nullopt;
  }
  std::string out;
  if (data && actual_type == type && actual_format == format) {
    // Format 32 comes as longs on the client side, whatever their width.
    const size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
    out.assign(reinterpret_cast<const char*>(data), items * unit);
  }
  if (data) XFree(data);
  return out;
}

std::vector<unsigned long> longs(const std::string& raw) {
  std::vector<unsigned long> out(raw.size() / sizeof(unsigned long));
  if (!out.empty()) std::memcpy(out.data(), raw.data(), out.size() * sizeof(unsigned long));
  return out;
}

std::optional<std::string> exe_of(unsigned long pid) {
  if (pid == 0 || pid > 0x7fffffff) return std::nullopt;
  std::error_code ec;
  auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  if (ec) return std::nullopt;
  return target.string();
}

std::string comm_of(unsigned long pid) {
  if (pid == 0 || pid > 0x7fffffff) return {};
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

std::optional<std::string> wayland_session() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && *wayland) return "a Wayland session (WAYLAND_DISPLAY is set)";
  const char* type = std::getenv("XDG_SESSION_TYPE");
  if (type && std::string_view(type) == "wayland") return "a Wayland session (XDG_SESSION_TYPE is wayland)";
  return std::nullopt;
}

}  // namespace

struct X11InputSampler::Connection {
  Display* display = nullptr;
  Window root = None;
  XScreenSaverInfo* info = nullptr;
  // When `info` was last filled; empty before the first reading.
  std::optional<std::chrono::steady_clock::time_point> info_read;
  Atom active_window = None, client_list_stacking = None, wm_name = None, wm_pid = None, utf8 = None,
       window_type = None, type_desktop = None, type_dock = None, frame_extents = None;

  ~Connection() {
    if (info) XFree(info);
    if (display) XCloseDisplay(display);
  }

  bool query_screen_saver() {
    if (!XScreenSaverQueryInfo(display, root, info)) {
      info_read.reset();
      return false;
    }
    info_read = std::chrono::steady_clock::now();
    return true;
  }

  // Whether the X screen saver is on, from a reading under a second old when there is one.
  std::optional<bool> screen_saver_on() {
    const bool fresh = info_read && std::chrono::steady_clock::now() - *info_read < kScreenSaverReadingFresh;
    if (!fresh && !query_screen_saver()) return std::nullopt;
    return info->state == ScreenSaverOn;
  }

  // One window's answer; none when it has no name to go by or went away while being read.
  struct Read {
    bool gone = false;
    bool skipped = false;  // the desktop or a dock: never the app in front
    std::optional<ActiveAppWindow> window;
  };

  Read read(Window window) const {
    Read out;
    auto types = property(display, window, window_type, XA_ATOM, 32);
    if (!types) return Read{true, false, std::nullopt};
    for (unsigned long type : longs(*types)) {
      if (type == type_desktop || type == type_dock) out.skipped = true;
    }
    ActiveAppWindow found;
    auto title = property(display, window, wm_name, utf8, 8);
    if (!title) return Read{true, false, std::nullopt};
    found.window_title = *title;
    if (found.window_title.empty()) {
      auto legacy = property(display, window, XA_WM_NAME, XA_STRING, 8);
      if (!legacy) return Read{true, false, std::nullopt};
      found.window_title = *legacy;
    }
    auto pid_raw = property(display, window, wm_pid, XA_CARDINAL, 32);
    if (!pid_raw) return Read{true, false, std::nullopt};
    auto pids = longs(*pid_raw);
    const unsigned long pid = pids.empty() ? 0 : pids.front();
    found.exe_path = exe_of(pid);
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint)) {
      if (hint.res_class) found.app_name = hint.res_class;
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
    }
    if (found.app_name.empty() && found.exe_path) found.app_name = std::filesystem::path(*found.exe_path).filename();
    if (found.app_name.empty()) found.app_name = comm_of(pid);
    if (!found.app_name.empty()) out.window = std::move(found);
    return out;
  }

  std::optional<ScreenPoint> anchor() const {
    auto active = property(display, root, active_window, XA_WINDOW, 32);
    if (!active) return std::nullopt;
    auto ids = longs(*active);
    if (ids.empty() || ids.front() == None) return std::nullopt;
    const auto window = static_cast<Window>(ids.front());
    auto pid_raw = property(display, window, wm_pid, XA_CARDINAL, 32);
    if (!pid_raw) return std::nullopt;
    auto pids = longs(*pid_raw);
    // The widget must not follow the popup or itself: only the person's own work counts.
    if (!pids.empty() && pids.front() == static_cast<unsigned long>(getpid())) return std::nullopt;
    Window root_of = None, child = None;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, window, &root_of, &x, &y, &width, &height, &border, &depth)) return std::nullopt;
    if (!XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child)) return std::nullopt;
    auto raw_extents = property(display, window, frame_extents, XA_CARDINAL, 32);
    if (!raw_extents) return std::nullopt;
    // Absent: the window manager draws no frame around it.
    const auto extents = longs(*raw_extents);
    return frame_centre(ClientArea{x, y, width, height}, raw_extents->empty() ? nullptr : &extents);
  }

  std::optional<ActiveAppWindow> front() const {
    auto active = property(display, root, active_window, XA_WINDOW, 32);
    if (!active) return std::nullopt;
    auto ids = longs(*active);
    if (!ids.empty() && ids.front() != None) {
      Read read_active = this->read(static_cast<Window>(ids.front()));
      // An id naming no window is no window: the list below may be just as stale.
      if (read_active.gone) return std::nullopt;
      if (read_active.window && !read_active.skipped) return read_active.window;
    }
    auto stacking = property(display, root, client_list_stacking, XA_WINDOW, 32);
    if (!stacking) return std::nullopt;
    auto list = longs(*stacking);
    std::optional<ActiveAppWindow> fallback;
    // Bottom to top in EWMH: the top is the last.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      Read candidate = this->read(static_cast<Window>(*it));
      if (candidate.gone || !candidate.window) continue;
      if (!candidate.skipped) return candidate.window;
      if (!fallback) fallback = ActiveAppWindow{candidate.window->app_name, "", candidate.window->exe_path};
    }
    return fallback;
  }
};

// Whether the session's screen saver service (GNOME's or the freedesktop one) shows the lock
// screen. Elsewhere than X11 screen savers the lock screen is just the window in front, which
// callers must not book. Lives on the main context: one GetActive when a service appears,
// then its ActiveChanged signals.
struct X11InputSampler::ScreenSaverWatch : std::enable_shared_from_this<ScreenSaverWatch> {
  struct Service {
    const char* name;
    const char* path;
    std::atomic<bool> active{false};
    guint watch = 0;
    guint signal = 0;
  };
  Service services[2] = {{"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"},
                         {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"}};
  GDBusConnection* bus = nullptr;
  GCancellable* cancel = g_cancellable_new();

  // What each GLib callback holds: the watch stays alive until GLib lets go of it.
  struct Ref {
    std::shared_ptr<ScreenSaverWatch> watch;
    Service* service;
  };
  Ref* ref(Service& service) { return new Ref{shared_from_this(), &service}; }
  static void drop(gpointer data) { delete static_cast<Ref*>(data); }

  bool active() const {
    for (const auto& service : services) {
      if (service.active.load()) return true;
    }
    return false;
  }

  static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                        gpointer data) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean active = FALSE;
    g_variant_get(parameters, "(b)", &active);
    static_cast<Ref*>(data)->service->active.store(active);
  }

  static void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Ref> held(static_cast<Ref*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply) {
      g_clear_error(&error);
      return;
    }
    gboolean active = FALSE;
    g_variant_get(reply, "(b)", &active);
    held->service->active.store(active);
    g_variant_unref(reply);
  }

  static void on_appeared(GDBusConnection* bus, const gchar*, const gchar*, gpointer data) {
    auto* held = static_cast<Ref*>(data);
    Service& service = *held->service;
    g_dbus_connection_call(bus, service.name, service.path, service.name, "GetActive", nullptr, G_VARIANT_TYPE("(b)"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, held->watch->cancel, &ScreenSaverWatch::on_answer,
                           held->watch->ref(service));
  }

  static void on_vanished(GDBusConnection*, const gchar*, gpointer data) {
    static_cast<Ref*>(data)->service->active.store(false);
  }

  // On the main context, which then delivers the signals and the answers.
  void start() {
    GError* error = nullptr;
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
      log::info("[ACTIVITY_MONITOR] no session bus, so no screen saver service to ask: {}",
                error ? error->message : "unknown error");
      g_clear_error(&error);
      return;
    }
    for (auto& service : services) {
      // The sender is the well-known name, so only its owner can say the screen is locked.
      service.signal = g_dbus_connection_signal_subscribe(bus, service.name, service.name, "ActiveChanged", nullptr,
                                                          nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                          &ScreenSaverWatch::on_signal, ref(service), &drop);
      service.watch = g_bus_watch_name_on_connection(bus, service.name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                     &ScreenSaverWatch::on_appeared, &ScreenSaverWatch::on_vanished,
                                                     ref(service), &drop);
    }
  }

  void stop() {
    g_cancellable_cancel(cancel);
    if (!bus) return;
    for (auto& service : services) {
      if (service.signal) g_dbus_connection_signal_unsubscribe(bus, service.signal);
      if (service.watch) g_bus_unwatch_name(service.watch);
      service.signal = service.watch = 0;
      service.active.store(false);
    }
  }

  ~ScreenSaverWatch() {
    if (bus) g_object_unref(bus);
    g_object_unref(cancel);
  }
};

X11InputSampler::X11InputSampler() = default;

X11InputSampler::~X11InputSampler() { close(); }

X11InputSampler::Connection* X11InputSampler::connection_locked() {
  if (closed_) return nullptr;
  if (tried_) return connection_.get();
  tried_ = true;
  if (auto wayland = wayland_session()) {
    unavailable_ = *wayland;
    return nullptr;
  }
  auto made = std::make_unique<Connection>();
  made->display = XOpenDisplay(nullptr);
  if (!made->display) {
    unavailable_ = "no X display to open";
    return nullptr;
  }
  int event_base = 0, error_base = 0;
  if (!XScreenSaverQueryExtension(made->display, &event_base, &error_base)) {
    unavailable_ = "the X server has no MIT-SCREEN-SAVER extension";
    return nullptr;
  }
  made->info = XScreenSaverAllocInfo();
  if (!made->info) {
    unavailable_ = "out of memory for the screen saver reading";
    return nullptr;
  }
  made->root = DefaultRootWindow(made->display);
  const char* names[] = {"_NET_ACTIVE_WINDOW",  "_NET_CLIENT_LIST_STACKING",  "_NET_WM_NAME",
                         "_NET_WM_PID",         "UTF8_STRING",                "_NET_WM_WINDOW_TYPE",
                         "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_DOCK", "_NET_FRAME_EXTENTS"};
  Atom atoms[std::size(names)] = {};
  if (!XInternAtoms(made->display, const_cast<char**>(names), static_cast<int>(std::size(names)), False, atoms)) {
    unavailable_ = "the X server did not name its atoms";
    return nullptr;
  }
  made->active_window = atoms[0];
  made->client_list_stacking = atoms[1];
  made->wm_name = atoms[2];
  made->wm_pid = atoms[3];
  made->utf8 = atoms[4];
  made->window_type = atoms[5];
  made->type_desktop = atoms[6];
  made->type_dock = atoms[7];
  made->frame_extents = atoms[8];
  connection_ = std::move(made);

  watch_ = std::make_shared<ScreenSaverWatch>();
  // GLib delivers D-Bus answers to the context the call was made from: the main one, whoever
  // opened the connection.
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto watch = *static_cast<std::shared_ptr<ScreenSaverWatch>*>(data);
        watch->start();
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<ScreenSaverWatch>(watch_),
      [](gpointer data) { delete static_cast<std::shared_ptr<ScreenSaverWatch>*>(data); });
  return connection_.get();
}

std::expected<void, std::string> X11InputSampler::idle_source() {
  std::lock_guard lock(mutex_);
  if (!connection_locked()) return std::unexpected(closed_ ? std::string("closed at quit") : *unavailable_);
  return {};
}

IdleReading X11InputSampler::idle_ms() {
  std::lock_guard lock(mutex_);
  Connection* c = connection_locked();
  if (!c) return std::unexpected(IdleGap{IdleGapKind::SourceGone, closed_ ? "closed at quit" : *unavailable_});
  if (!c->query_screen_saver()) {
    return std::unexpected(IdleGap{IdleGapKind::Failed, "the X server answered no screen saver reading"});
  }
  // Whole milliseconds already.
  return static_cast<std::uint64_t>(c->info->idle);
}

std::optional<ActiveAppWindow> X11InputSampler::active_app_window() {
  std::lock_guard lock(mutex_);
  Connection* c = connection_locked();
  if (!c) return std::nullopt;
  if (watch_ && watch_->active()) return std::nullopt;
  const auto saver_on = c->screen_saver_on();
  if (!saver_on || *saver_on) return std::nullopt;
  return c->front();
}

std::optional<ScreenPoint> X11InputSampler::foreground_anchor() {
  std::lock_guard lock(mutex_);
  Connection* c = connection_locked();
  if (!c) return std::nullopt;
  return c->anchor();
}

void X11InputSampler::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  connection_.reset();
  if (watch_) {
    // The watch's callbacks run on the main context: stop them there, where they run.
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::shared_ptr<ScreenSaverWatch>*>(data))->stop();
          return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<ScreenSaverWatch>(watch_),
        [](gpointer data) { delete static_cast<std::shared_ptr<ScreenSaverWatch>*>(data); });
    watch_.reset();
  }
}

}  // namespace zendaro::platform
