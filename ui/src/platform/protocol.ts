// The JSON messages both transports carry, and the shell operations the page may ask for.

export type PageMessage =
  | { kind: 'invoke'; id: number; cmd: string; args: Record<string, unknown> }
  /** With an id (a targeted emit) the host replies: ok, or "No window labelled <label>". */
  | { kind: 'emit'; id?: number; event: string; target: string | null; payload: unknown }
  | { kind: 'listen' | 'unlisten'; event: string }
  | ({ kind: 'shell'; id: number; op: ShellOp } & Record<string, unknown>);

export type NativeMessage =
  | { kind: 'reply'; id: number; ok: true; value: unknown }
  | { kind: 'reply'; id: number; ok: false; error: string }
  | { kind: 'event'; event: string; payload: unknown };

/** Logical pixels unless the name says physical. */
export interface Size {
  width: number;
  height: number;
}

export interface Point {
  x: number;
  y: number;
}

export interface Rect extends Point, Size {}

/** RGBA, each 0..255. */
export type Rgba = [number, number, number, number];

/** A monitor as the shell reports it; every rectangle in physical pixels. */
export interface Monitor {
  name: string | null;
  /** Whole bounds. */
  x: number;
  y: number;
  width: number;
  height: number;
  /** The bounds less panels and docks; null when the shell cannot tell. */
  workArea: Rect | null;
  scaleFactor: number;
  primary: boolean;
}

/** Physical pixels, with the factor that turns them logical. */
export interface WindowGeometry extends Rect {
  scaleFactor: number;
}

/** Whether the window shows, its outer geometry and the pointer (null when unknown), all physical. */
export interface WindowPointer extends WindowGeometry {
  visible: boolean;
  pointer: Point | null;
}

export interface WindowCreateOptions {
  /** Absolute address on the app's own origin; the shell refuses any other. */
  url: string;
  title: string;
  width: number;
  height: number;
  /** Logical position; without it the shell centres when `center` is set, else places freely. */
  x?: number;
  y?: number;
  center?: boolean;
  resizable?: boolean;
  maximizable?: boolean;
  minimizable?: boolean;
  closable?: boolean;
  decorations?: boolean;
  transparent?: boolean;
  shadow?: boolean;
  alwaysOnTop?: boolean;
  skipTaskbar?: boolean;
  fullscreen?: boolean;
  visible?: boolean;
  focus?: boolean;
  /** false: the window never takes the keyboard, not even when clicked. */
  focusable?: boolean;
  visibleOnAllWorkspaces?: boolean;
  backgroundColor?: Rgba;
}

export type Theme = 'light' | 'dark';

type L = { label: string };

/** One choice of a file dialog's type list: files match by extension (no dot; "*" for all) or MIME type. */
export interface FileFilter {
  name: string;
  extensions?: string[];
  mimeTypes?: string[];
}

/**
 * Every shell op with the fields sent beside `op` and the value of its reply. `label` names the
 * window acted on; the calling window is known to the native side from its transport.
 */
export interface ShellOps {
  'window.create': { args: L & WindowCreateOptions; result: null };
  'window.exists': { args: L; result: boolean };
  'window.close': { args: L; result: null };
  'window.destroy': { args: L; result: null };
  'window.show': { args: L; result: null };
  'window.hide': { args: L; result: null };
  'window.setFocus': { args: L; result: null };
  'window.minimize': { args: L; result: null };
  'window.unminimize': { args: L; result: null };
  'window.maximize': { args: L; result: null };
  'window.unmaximize': { args: L; result: null };
  'window.setFullscreen': { args: L & { fullscreen: boolean }; result: null };
  'window.isVisible': { args: L; result: boolean };
  'window.isMinimized': { args: L; result: boolean };
  'window.isMaximized': { args: L; result: boolean };
  'window.isFullscreen': { args: L; result: boolean };
  'window.setTitle': { args: L & { title: string }; result: null };
  'window.setSize': { args: L & Size; result: null };
  'window.setMinSize': { args: L & { size: Size | null }; result: null };
  'window.setMaxSize': { args: L & { size: Size | null }; result: null };
  'window.setResizable': { args: L & { resizable: boolean }; result: null };
  'window.setMaximizable': { args: L & { maximizable: boolean }; result: null };
  'window.setMinimizable': { args: L & { minimizable: boolean }; result: null };
  'window.setClosable': { args: L & { closable: boolean }; result: null };
  'window.setDecorations': { args: L & { decorations: boolean }; result: null };
  'window.setShadow': { args: L & { shadow: boolean }; result: null };
  'window.setAlwaysOnTop': { args: L & { alwaysOnTop: boolean }; result: null };
  'window.setSkipTaskbar': { args: L & { skip: boolean }; result: null };
  'window.setIgnoreCursorEvents': { args: L & { ignore: boolean }; result: null };
  'window.setPosition': { args: L & Point; result: null };
  'window.center': { args: L; result: null };
  'window.setBackgroundColor': { args: L & { color: Rgba }; result: null };
  'window.setTheme': { args: L & { theme: Theme }; result: null };
  'window.startDragging': { args: L; result: null };
  'window.setZoom': { args: L & { zoom: number }; result: null };
  'window.geometry': { args: L; result: WindowGeometry };
  'window.monitor': { args: L; result: Monitor | null };
  /** false while the window holds the keyboard hands it back to the person's last window. */
  'window.setAcceptFocus': { args: L & { accept: boolean }; result: null };
  /** One answer for a pointer poll, in physical pixels. */
  'window.pointer': { args: L; result: WindowPointer };
  /** Whether the pointer is within reach now; while watched, WINDOW_POINTER_REACH_EVENT tells each change. */
  'window.watchPointerReach': { args: L & { watch: boolean }; result: boolean };
  monitors: { args: Record<string, never>; result: Monitor[] };
  cursorPosition: { args: Record<string, never>; result: Point };
  'url.open': { args: { url: string }; result: null };
  /** A PNG (base64) onto the system clipboard; refuses what is not a PNG or is over 8 MiB. */
  'clipboard.writeImage': { args: { png: string }; result: null };
  /** The calling window's sign-in listener on 127.0.0.1: the first free port, answered with body. */
  'oauth.listen': { args: { ports: number[]; body: string }; result: { port: number } };
  'oauth.cancel': { args: { port: number }; result: null };
  /** Whether the app starts when the user logs in (an autostart entry). */
  'autostart.isEnabled': { args: Record<string, never>; result: boolean };
  'autostart.enable': { args: Record<string, never>; result: null };
  'autostart.disable': { args: Record<string, never>; result: null };
  /**
   * One existing file, null when cancelled; `defaultPath` is the folder it opens in. A chosen
   * .desktop file answers the program it runs; one whose program is not found fails.
   */
  'dialog.open': { args: { title?: string; filters?: FileFilter[]; defaultPath?: string }; result: string | null };
  /** A path to write (the dialog asks before replacing a file), null when cancelled. */
  'dialog.save': { args: { title?: string; defaultPath?: string; filters?: FileFilter[] }; result: string | null };
  /** The program's version text, in any window. */
  'app.version': { args: Record<string, never>; result: string };
  /** Whether the display has a compositing manager (transparent window parts show the desktop). */
  'screen.isComposited': { args: Record<string, never>; result: boolean };
  /** Main window only: the newer release the manifest offers, or null when there is none. */
  'updater.check': { args: Record<string, never>; result: UpdateOffer | null };
  /** Main window only: downloads and verifies what the last check offered; UPDATER_PROGRESS_EVENT meanwhile. */
  'updater.download': { args: Record<string, never>; result: null };
  /** Main window only: verifies again and replaces the installed program; `restart_app` follows. */
  'updater.install': { args: Record<string, never>; result: null };
}

/** What `updater.check` answers when a newer release exists. */
export interface UpdateOffer {
  version: string;
  currentVersion: string;
  /** The manifest's `pub_date` (RFC 3339), empty when it gives none. */
  date: string;
  /** The release notes, empty when the manifest gives none. */
  body: string;
}

/** To the window that asked for `updater.download`, before its reply. */
export type UpdaterProgress =
  | { event: 'Started'; contentLength?: number }
  | { event: 'Progress'; chunkLength: number }
  | { event: 'Finished' };

export type ShellOp = keyof ShellOps;

/** The one list of shell ops the web side uses, with the fields each sends. */
export const SHELL_OPS: Readonly<Record<ShellOp, readonly string[]>> = {
  'window.create': [
    'label', 'url', 'title', 'width', 'height', 'x?', 'y?', 'center?', 'resizable?', 'maximizable?',
    'minimizable?', 'closable?', 'decorations?', 'transparent?', 'shadow?', 'alwaysOnTop?', 'skipTaskbar?',
    'fullscreen?', 'visible?', 'focus?', 'focusable?', 'visibleOnAllWorkspaces?', 'backgroundColor?',
  ],
  'window.exists': ['label'],
  'window.close': ['label'],
  'window.destroy': ['label'],
  'window.show': ['label'],
  'window.hide': ['label'],
  'window.setFocus': ['label'],
  'window.minimize': ['label'],
  'window.unminimize': ['label'],
  'window.maximize': ['label'],
  'window.unmaximize': ['label'],
  'window.setFullscreen': ['label', 'fullscreen'],
  'window.isVisible': ['label'],
  'window.isMinimized': ['label'],
  'window.isMaximized': ['label'],
  'window.isFullscreen': ['label'],
  'window.setTitle': ['label', 'title'],
  'window.setSize': ['label', 'width', 'height'],
  'window.setMinSize': ['label', 'size'],
  'window.setMaxSize': ['label', 'size'],
  'window.setResizable': ['label', 'resizable'],
  'window.setMaximizable': ['label', 'maximizable'],
  'window.setMinimizable': ['label', 'minimizable'],
  'window.setClosable': ['label', 'closable'],
  'window.setDecorations': ['label', 'decorations'],
  'window.setShadow': ['label', 'shadow'],
  'window.setAlwaysOnTop': ['label', 'alwaysOnTop'],
  'window.setSkipTaskbar': ['label', 'skip'],
  'window.setIgnoreCursorEvents': ['label', 'ignore'],
  'window.setPosition': ['label', 'x', 'y'],
  'window.center': ['label'],
  'window.setBackgroundColor': ['label', 'color'],
  'window.setTheme': ['label', 'theme'],
  'window.startDragging': ['label'],
  'window.setZoom': ['label', 'zoom'],
  'window.geometry': ['label'],
  'window.monitor': ['label'],
  'window.setAcceptFocus': ['label', 'accept'],
  'window.pointer': ['label'],
  'window.watchPointerReach': ['label', 'watch'],
  monitors: [],
  cursorPosition: [],
  'url.open': ['url'],
  'clipboard.writeImage': ['png'],
  'oauth.listen': ['ports', 'body'],
  'oauth.cancel': ['port'],
  'autostart.isEnabled': [],
  'autostart.enable': [],
  'autostart.disable': [],
  'dialog.open': ['title?', 'filters?', 'defaultPath?'],
  'dialog.save': ['title?', 'defaultPath?', 'filters?'],
  'app.version': [],
  'screen.isComposited': [],
  'updater.check': [],
  'updater.download': [],
  'updater.install': [],
};

export const UPDATER_PROGRESS_EVENT = 'updater:progress';

/** To the window that started the listener: {port, url} for each redirect the browser brought. */
export const OAUTH_REDIRECT_EVENT = 'oauth:redirect';

/** To a window when it gains or loses the keyboard focus: {focused}. */
export const WINDOW_FOCUS_CHANGED_EVENT = 'window:focus-changed';

/**
 * To a window watched with window.watchPointerReach: {near, pointer}, each time the pointer comes
 * within reach, moves within reach, or leaves; pointer in physical pixels, null when not known.
 */
export const WINDOW_POINTER_REACH_EVENT = 'window:pointer-reach';

/** Sent by the native side to every listening window when any window is gone for good. */
export const WINDOW_DESTROYED_EVENT = 'window:destroyed';

/** Sent by the native side to every listening window when window.create made a window: {label}. */
export const WINDOW_CREATED_EVENT = 'window:created';
