#pragma once

#include <expected>
#include <string>

namespace zendaro::platform {

// The outcome of a platform call. A failure carries the platform's own text, which is shown
// to the user unchanged (a taken shortcut, a menu that refused an item).
using PortStatus = std::expected<void, std::string>;

}  // namespace zendaro::platform
