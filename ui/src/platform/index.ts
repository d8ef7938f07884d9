// The one module that knows the host. Everything above it calls these functions and never a
// transport. Transports: the desktop program's injected bridge (see transport.ts for its small
// contract), the test host's WebSocket (`?host=ws&token=T` → ws://<host>/ipc?label=L&token=T),
// or none in a plain browser, where invoke and emit reject and window ops do nothing useful.
//
// Shell ops: {"kind":"shell","id":N,"op":OP, ...fields}, answered by a reply with the same id.
// Sizes and positions are logical pixels; monitors, geometry and the cursor are physical.
//
// | op                           | fields                                  | reply               |
// |------------------------------|-----------------------------------------|---------------------|
// | window.create                | label, url, title, width, height, x?,   | null                |
// |                              | y?, center?, resizable?, maximizable?,  |                     |
// |                              | minimizable?, closable?, decorations?,  |                     |
// |                              | transparent?, shadow?, alwaysOnTop?,    |                     |
// |                              | skipTaskbar?, fullscreen?, visible?,    |                     |
// |                              | focus?, focusable?,                     |                     |
// |                              | visibleOnAllWorkspaces?,                |                     |
// |                              | backgroundColor? [r,g,b,a]              |                     |
// | window.exists                | label                                   | boolean             |
// | window.close                 | label (runs the close handler)          | null                |
// | window.destroy               | label (no close handler)                | null                |
// | window.show / hide           | label                                   | null                |
// | window.setFocus              | label                                   | null                |
// | window.minimize / unminimize | label                                   | null                |
// | window.maximize / unmaximize | label                                   | null                |
// | window.setFullscreen         | label, fullscreen                       | null                |
// | window.isVisible             | label                                   | boolean             |
// | window.isMinimized           | label                                   | boolean             |
// | window.isMaximized           | label                                   | boolean             |
// | window.isFullscreen          | label                                   | boolean             |
// | window.setTitle              | label, title                            | null                |
// | window.setSize               | label, width, height                    | null                |
// | window.setMinSize / MaxSize  | label, size {width,height} or null      | null                |
// | window.setResizable          | label, resizable                        | null                |
// | window.setMaximizable        | label, maximizable                      | null                |
// | window.setMinimizable        | label, minimizable                      | null                |
// | window.setClosable           | label, closable                         | null                |
// | window.setDecorations        | label, decorations                      | null                |
// | window.setShadow             | label, shadow                           | null                |
// | window.setAlwaysOnTop        | label, alwaysOnTop                      | null                |
// | window.setSkipTaskbar        | label, skip                             | null                |
// | window.setIgnoreCursorEvents | label, ignore (click-through)           | null                |
// | window.setPosition           | label, x, y                             | null                |
// | window.center                | label                                   | null                |
// | window.setBackgroundColor    | label, color [r,g,b,a]                  | null                |
// | window.setTheme              | label, theme "light" | "dark"           | null                |
// | window.startDragging         | label                                   | null                |
// | window.setZoom               | label, zoom                             | null                |
// | window.geometry              | label                                   | {x,y,width,height,  |
// |                              |                                         |  scaleFactor}       |
// | window.monitor               | label                                   | Monitor or null     |
// | window.setAcceptFocus        | label, accept (false hands the keyboard | null                |
// |                              | back to the person's last window)       |                     |
// | window.pointer               | label                                   | {visible, x, y, ...,|
// |                              |                                         |  pointer {x,y}|null}|
// | window.watchPointerReach     | label, watch                            | boolean (near now)  |
// | monitors                     | —                                       | Monitor[]           |
// | cursorPosition               | —                                       | {x, y}              |
// | url.open                     | url                                     | null                |
// | clipboard.writeImage         | png (base64 PNG, at most 8 MiB)         | null                |
// | oauth.listen                 | ports (first free one is bound), body   | {port}              |
// |                              | (the HTML answered to the redirect)     |                     |
// | oauth.cancel                 | port                                    | null                |
// | screen.isComposited          | —                                       | boolean             |
// | autostart.isEnabled          | —                                       | boolean             |
// | autostart.enable / disable   | —                                       | null                |
// | dialog.open                  | title?, filters?, defaultPath? (folder) | path or null        |
// |                              | (a .desktop file answers its program)   |                     |
// | dialog.save                  | title?, defaultPath?, filters?          | path or null        |
// | updater.check                | — (main window only)                    | {version,           |
// |                              |                                         |  currentVersion,    |
// |                              |                                         |  date, body} | null |
// | updater.download             | — ("updater:progress" meanwhile)        | null                |
// | updater.install              | —                                       | null                |
// | app.version                  | —                                       | text                |
//
// Monitor: {name, x, y, width, height, workArea {x,y,width,height} or null, scaleFactor, primary}.
// The native side also emits "window:destroyed" {label} to listening windows when a window is gone,
// "window:focus-changed" {focused} to a window whose focus changed, "window:pointer-reach" {near}
// to a window watched for the pointer's reach, and "oauth:redirect" {port, url}
// to the window whose listener took a redirect.
export { OAUTH_REDIRECT_EVENT, SHELL_OPS, WINDOW_CREATED_EVENT, WINDOW_DESTROYED_EVENT, WINDOW_FOCUS_CHANGED_EVENT, WINDOW_POINTER_REACH_EVENT } from './protocol';
export { UPDATER_PROGRESS_EVENT, type UpdateOffer, type UpdaterProgress } from './protocol';
export type {
  FileFilter,
  Monitor,
  Point,
  Rect,
  Rgba,
  ShellOp,
  ShellOps,
  Size,
  Theme,
  WindowCreateOptions,
  WindowGeometry,
  WindowPointer,
} from './protocol';
export { BridgeError, NO_HOST_TEXT, errorText } from './bridge';
export {
  currentLabel,
  currentView,
  emit,
  emitTo,
  installBridge,
  invoke,
  isDesktopHost,
  isTestHost,
  listen,
  resetBridge,
  type EventHandler,
  type Unlisten,
} from './host';
export {
  AppWindow,
  availableMonitors,
  createWindow,
  cursorPosition,
  getCurrentWindow,
  getWindow,
  isScreenComposited,
  monitorFromPoint,
  primaryMonitor,
  windowExists,
} from './window';
export { subscribe, subscribeAll, subscribeWith, useNativeEvent, type SubscribeAllOptions, type NativeEventOptions, type SubscribeOptions } from './subscribe';
export { openExternalUrl } from './url';
export { LOCAL_FILE_ROUTE, fileAddressPrefix, installFileAddressConverter, toWebviewAddress } from './localFile';
export {
  APP_PICKER_FILTERS,
  APP_PICKER_FOLDER,
  openFileDialog,
  saveFileDialog,
  type OpenFileOptions,
  type SaveFileOptions,
} from './fileDialogs';
export { cancelOAuthListener, onOAuthRedirect, startOAuthListener, type OAuthRedirect } from './oauth';
export { detectPlatform, type PlatformKind } from './platformKind';
export type { Transport, WebKitBridgeGlobal } from './transport';
export { checkUpdate, shellAppVersion, type UpdateHandle } from './updater';
