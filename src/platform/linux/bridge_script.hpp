#pragma once

#include <string>

namespace zendaro::platform {

// The name pages post to: window.webkit.messageHandlers.zendaro.
inline constexpr const char* kMessageHandlerName = "zendaro";

// The document-start script that defines window.__ZENDARO__ for a window with this label.
std::string bridge_script(const std::string& label);
// The script that hands one reply or event text to the page's onMessage.
std::string delivery_script(const std::string& message_text);

}  // namespace zendaro::platform
