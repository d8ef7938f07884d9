#pragma once

#include <string_view>

#include "errors/error.hpp"

namespace zendaro {

class Registry;

// The one answer of the debug and mock-data commands: they are never enabled in this program.
inline constexpr std::string_view kDebugCommandsDisabledText = "Debug commands are disabled in release builds.";

// The table browser's two reads and the mock-data seed and clear. Each reads its arguments, so a
// mistyped one gets the usual argument error, and then answers the fixed text without touching
// any store: no table name or limit from the page ever reaches SQL.
Status register_debug_commands(Registry& registry);

}  // namespace zendaro
