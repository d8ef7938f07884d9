#pragma once

#include <glib.h>

#include <string>

namespace zendaro::platform {

// The name pages post to: window.webkit.messageHandlers.zendaro.
inline constexpr const char* kMessageHandlerName = "zendaro";

// The document-start script that defines window.__ZENDARO__ for a window with this label.
std::string bridge_script(const std::string& label);
// The function body that hands one reply or event text, its argument `t`, to the page's onMessage.
// One fixed text for every message: the engine compiles it once, where a script carrying each
// message as a literal would be compiled and kept in its code cache once per message.
extern const char* const kDeliveryBody;
// The arguments of that body for one message text (a floating GVariant), its invalid UTF-8
// replaced, since a GVariant string must be valid UTF-8.
GVariant* delivery_arguments(const std::string& message_text);

}  // namespace zendaro::platform
