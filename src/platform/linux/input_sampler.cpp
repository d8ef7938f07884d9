#include "platform/linux/input_sampler.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace zendaro::platform {

namespace {
// One property of a window, as raw bytes; empty when absent or of another type.
std::string property(Display* display, Window window, Atom name, Atom type, int format) {
  Atom actual_type = None;
  int actual_format = 0;
  unsigned long items = 0, remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, name, 0, 4096, False, type, &actual_type, &actual_format, &items, &remaining,
                         &data) != Success) {
    return {};
  }
  std::string out;
  if (data && actual_type == type && actual_format == format) {
    const size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
    out.assign(reinterpret_cast<const char*>(data), items * unit);
  }
  if (data) XFree(data);
  return out;
}

std::optional<unsigned long> cardinal(Display* display, Window window, Atom name, Atom type) {
  std::string raw = property(display, window, name, type, 32);
  if (raw.size() < sizeof(long)) return std::nullopt;
  unsigned long value = 0;
  std::memcpy(&value, raw.data(), sizeof(value));
  return value;
}

std::optional<std::string> exe_of(unsigned long pid) {
  if (pid == 0 || pid > 0x7fffffff) return std::nullopt;
  std::error_code ec;
  auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  if (ec) return std::nullopt;
  return target.string();
}

std::string comm_of(unsigned long pid) {
  if (pid == 0) return {};
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}
}  // namespace

std::optional<ActiveAppWindow> X11InputSampler::active_app_window() {
  GdkDisplay* gdk = gdk_display_get_default();
  if (!gdk || !GDK_IS_X11_DISPLAY(gdk)) return std::nullopt;
  Display* display = gdk_x11_display_get_xdisplay(gdk);
  // The window in front may be gone by the time it is read; its errors must not end the app.
  gdk_x11_display_error_trap_push(gdk);
  const Atom active_atom = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  const Atom name_atom = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  std::optional<ActiveAppWindow> answer;
  auto active = cardinal(display, DefaultRootWindow(display), active_atom, XA_WINDOW);
  if (active && *active != 0) {
    const Window window = static_cast<Window>(*active);
    ActiveAppWindow found;
    found.window_title = property(display, window, name_atom, utf8, 8);
    if (found.window_title.empty()) found.window_title = property(display, window, XA_WM_NAME, XA_STRING, 8);
    const unsigned long pid = cardinal(display, window, pid_atom, XA_CARDINAL).value_or(0);
    found.exe_path = exe_of(pid);
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint)) {
      if (hint.res_class) found.app_name = hint.res_class;
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
    }
    if (found.app_name.empty() && found.exe_path) found.app_name = std::filesystem::path(*found.exe_path).filename();
    if (found.app_name.empty()) found.app_name = comm_of(pid);
    if (!found.app_name.empty()) answer = std::move(found);
  }
  gdk_x11_display_error_trap_pop_ignored(gdk);
  return answer;
}

}  // namespace zendaro::platform
