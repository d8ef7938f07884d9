#include "platform/window_manager.hpp"

namespace zendaro::platform {

namespace {
nlohmann::ordered_json size_json(const std::optional<LogicalSize>& size) {
  if (!size) return nullptr;
  return {{"width", size->width}, {"height", size->height}};
}
}  // namespace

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
  return s;
}

void record_flag(WindowState& s, WindowFlag flag, bool on) {
  switch (flag) {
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
  }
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
      {"zoom", s.zoom},
  };
}

nlohmann::ordered_json to_json(const MonitorInfo& m) {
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

Error window_not_found(const std::string& label) { return Error::not_found("window '" + label + "'"); }

}  // namespace zendaro::platform
