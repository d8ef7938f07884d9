#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <functional>
#include <string>

namespace zendaro {

class AppContext;

// Sent to every window once window.create made a window: {label}. With "window:destroyed" it
// lets a page keep whether a window exists without asking each time.
inline constexpr const char* kWindowCreatedEvent = "window:created";

// The window operations of the web side's window handle, plus monitors, the cursor and the URL
// opener. They are not commands: they arrive as {"kind":"shell","id":N,"op":...} bridge
// messages with their fields beside "op", and act on the window named by "label" (else on the
// calling window). Sizes and positions are logical; monitors, geometry and the cursor physical.
//
// window.create {label, url, title, width, height, x?, y?, center?, resizable?, maximizable?,
//   minimizable?, closable?, decorations?, transparent?, shadow?, alwaysOnTop?, skipTaskbar?,
//   fullscreen?, visible?, focus?, backgroundColor? [r,g,b,a]}; url is on the app's own origin
// window.exists | isVisible | isMinimized | isMaximized | isFullscreen -> boolean
// window.close (runs the close handler) | destroy | show | hide | setFocus | minimize |
//   unminimize | maximize | unmaximize | center | startDragging
// window.setFullscreen {fullscreen} | setResizable {resizable} | setMaximizable {maximizable} |
//   setMinimizable {minimizable} | setClosable {closable} | setDecorations {decorations} |
//   setShadow {shadow} | setAlwaysOnTop {alwaysOnTop} | setSkipTaskbar {skip} |
//   setIgnoreCursorEvents {ignore}
// window.setTitle {title}; setSize {width, height}; setMinSize | setMaxSize {size: {width,
//   height} | null}; setPosition {x, y}; setBackgroundColor {color}; setTheme {theme};
//   setZoom {zoom}
// window.geometry -> {x, y, width, height, scaleFactor}; window.monitor -> Monitor | null;
// window.pointer -> {visible, x, y, width, height, scaleFactor, pointer: {x, y} | null};
// window.watchPointerReach {watch} -> whether the pointer is within reach now; while watched the
//   window hears "window:pointer-reach" {near} each time that changes
// monitors -> [Monitor]; cursorPosition -> {x, y}; url.open {url}
// oauth.listen {ports, body} -> {port}; oauth.cancel {port}: the calling window's sign-in
//   listener (one per window); its redirects reach that window alone as "oauth:redirect".
// Monitor: {name, x, y, width, height, workArea {x, y, width, height}, scaleFactor, primary}.
// app.version -> the program's version text (any window).
std::expected<nlohmann::ordered_json, std::string> run_shell_op(AppContext& app, const std::string& caller_label,
                                                                const std::string& op, const nlohmann::json& message);

using ShellReply = std::function<void(std::expected<nlohmann::ordered_json, std::string>)>;
// Every op above, plus the file dialogs, which answer through reply once the person has chosen
// (every other op answers before this returns):
// dialog.open {title?, filters?, defaultPath? (the folder to start in)} -> path | null; a chosen
//   .desktop file answers the program it runs, or fails with "Unable to choose an app."
// dialog.save {title?, defaultPath?, filters?} -> path | null
// FileFilter: {name, extensions?: ["csv", ...], mimeTypes?: ["application/x-desktop", ...]}.
void run_shell_op(AppContext& app, const std::string& caller_label, const std::string& op,
                  const nlohmann::json& message, const ShellReply& reply);

inline constexpr const char* kUpdaterProgressEvent = "updater:progress";

// The ops answered later, from the updater's own thread; false for any other op. Only the
// "main" window runs the updater. Answers go out through the main thread, after every event the
// op sent, so a page sees "Finished" before its download resolves.
// updater.check -> {version, currentVersion, date, body} | null (nothing newer)
// updater.download -> null once downloaded and verified; meanwhile the calling window hears
//   "updater:progress" {event: "Started", contentLength?} | {event: "Progress", chunkLength} |
//   {event: "Finished"}
// updater.install -> null once the install path holds the new version (restart_app follows)
bool run_async_shell_op(AppContext& app, const std::string& caller_label, const std::string& op,
                        const nlohmann::json& message, const ShellReply& reply);

}  // namespace zendaro
