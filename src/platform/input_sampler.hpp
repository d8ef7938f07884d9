#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace zendaro::platform {

// The application window in front, as the system's window list reports it.
struct ActiveAppWindow {
  std::string app_name;  // never empty
  std::string window_title;
  std::optional<std::string> exe_path;

  bool operator==(const ActiveAppWindow&) const = default;
};

void to_json(nlohmann::ordered_json& out, const ActiveAppWindow& window);

// What the system can say about the user's input and the window in front.
class InputSampler {
 public:
  virtual ~InputSampler() = default;
  // None where the system has no way to tell (no window in front, or no X11).
  virtual std::optional<ActiveAppWindow> active_app_window() = 0;
};

}  // namespace zendaro::platform
