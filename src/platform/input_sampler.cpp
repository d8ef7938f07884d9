#include "platform/input_sampler.hpp"

namespace zendaro {

void to_json(nlohmann::json& out, const ActiveAppWindow& window) {
  out = nlohmann::json::object();
  out["app_name"] = window.app_name;
  out["window_title"] = window.window_title;
  out["exe_path"] = window.exe_path ? nlohmann::json(*window.exe_path) : nlohmann::json(nullptr);
}

}  // namespace zendaro
