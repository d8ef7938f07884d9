#pragma once

#include <string>

namespace zendaro::linux_shell {

// The name pages post to: window.webkit.messageHandlers.zendaro.
inline constexpr const char* kMessageHandlerName = "zendaro";

// The document-start script that defines window.__ZENDARO__ for a window with this label.
std::string bridge_script(const std::string& label);

}  // namespace zendaro::linux_shell
