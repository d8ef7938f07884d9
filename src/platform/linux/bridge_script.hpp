#pragma once

#include <glib.h>

#include <string>

namespace zendaro::platform {

// The name pages post to: window.webkit.messageHandlers.zendaro.
inline constexpr const char* kMessageHandlerName = "zendaro";

// The document-start script that defines window.__ZENDARO__ for a window with this label.
std::string bridge_script(const std::string& label);
// The script that hands one reply or event text to the page's onMessage.
std::string delivery_script(const std::string& message_text);

// The other way to hand a text over, kept so benchmark builds can time both on one machine: one
// fixed function body for every message, with the text as its argument `t`.
extern const char* const kDeliveryBody;
// That body's arguments for one text (a floating GVariant), invalid UTF-8 replaced as the
// script's literal replaces it.
GVariant* delivery_arguments(const std::string& message_text);

}  // namespace zendaro::platform
