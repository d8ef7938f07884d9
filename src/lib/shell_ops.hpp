#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <string>

namespace zendaro {

class AppContext;

// The window operations of the web side's window handle, plus monitors, the cursor and the URL
// opener. They are not commands: they arrive as {"kind":"shell","id":N,"op":...} bridge
// messages with their arguments beside "op", and act on the window named by "label", else on
// the calling window.
//
// window.create {label, url, title, width, height, x, y, minWidth, minHeight, maxWidth,
//   maxHeight, center, resizable, maximizable, minimizable, closable, decorations, shadow,
//   transparent, alwaysOnTop, skipTaskbar, visible, focus, fullscreen, backgroundColor}
// window.show | hide | focus | minimize | unminimize | maximize | unmaximize | center |
//   startDragging | close (as the close button) | destroy | state | exists
// window.setFullscreen | setResizable | setMaximizable | setMinimizable | setClosable |
//   setDecorations | setShadow | setAlwaysOnTop | setIgnoreCursorEvents | setSkipTaskbar {value}
// window.setTitle {title}; window.setSize | setMinSize | setMaxSize {width, height} (null clears
//   a limit); window.setPosition {x, y}; window.setBackgroundColor {color: [r, g, b, a]};
//   window.setZoom {value}; window.list
// monitor.list | primary | current | fromPoint {x, y}; cursor.position; url.open {url}
std::expected<nlohmann::json, std::string> run_shell_op(AppContext& app, const std::string& caller_label,
                                                        const std::string& op, const nlohmann::json& message);

}  // namespace zendaro
