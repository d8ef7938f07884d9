#include "platform/input_sampler.hpp"

namespace zendaro::platform {

void to_json(nlohmann::ordered_json& out, const ActiveAppWindow& window) {
  out = nlohmann::ordered_json::object();
  out["app_name"] = window.app_name;
  out["window_title"] = window.window_title;
  out["exe_path"] = window.exe_path ? nlohmann::ordered_json(*window.exe_path) : nlohmann::ordered_json(nullptr);
}

}  // namespace zendaro::platform
