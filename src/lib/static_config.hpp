#pragma once

#include <map>
#include <string>
#include <vector>

#include "errors/error.hpp"
#include "platform/embedded_files.hpp"
#include "platform/window_manager.hpp"

namespace zendaro {

inline constexpr const char* kProductName = "Zendaro";
inline constexpr const char* kProductVersion = "0.4.1";
inline constexpr const char* kMainWindowLabel = "main";

// What the program is built with: its name, the windows it declares and the table of the
// embedded web files (path -> Content-Type).
struct StaticConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<platform::WindowOptions> windows;
  std::map<std::string, std::string> web_files;
};

// The declared "main" window as the shell creates it at start.
platform::WindowOptions main_window_declaration();

Result<StaticConfig> build_static_config(const platform::EmbeddedFiles& files);

enum class ConfigFailure { ThreadNotStarted, BuildFailed };
struct ConfigError {
  ConfigFailure failure;
  std::string text;
};

// The file table can be large, so it is built on its own thread with an 8 MiB stack.
std::expected<StaticConfig, ConfigError> build_static_config_on_own_thread(const platform::EmbeddedFiles& files);

}  // namespace zendaro
