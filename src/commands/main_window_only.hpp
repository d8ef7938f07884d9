#pragma once

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>

#include "registry/registry.hpp"

namespace zendaro {

// Only the main window keeps the session: it alone reads and writes the refresh token and links
// the account, so a dashboard or widget page can neither read the token nor switch accounts.
inline constexpr std::string_view kSessionWindowLabel = "main";

// "session_load is only available to the main window", or none for the main window itself.
inline std::optional<std::string> refuse_outside_main_window(const CommandContext& context, std::string_view command) {
  if (context.window_label == kSessionWindowLabel) return std::nullopt;
  return fmt::format("{} is only available to the main window", command);
}

}  // namespace zendaro
