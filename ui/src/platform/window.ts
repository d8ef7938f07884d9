// Window handles over the shell ops. A handle is only a label: it may outlive its window, and
// every call on a gone window rejects with the shell's error text.
import { bridge, currentLabel } from './host';
import type { Bridge, Unlisten } from './bridge';
import {
  WINDOW_CREATED_EVENT,
  WINDOW_DESTROYED_EVENT,
  WINDOW_FOCUS_CHANGED_EVENT,
  WINDOW_POINTER_REACH_EVENT,
  type Monitor,
  type Point,
  type Rgba,
  type ShellOp,
  type Size,
  type Theme,
  type WindowCreateOptions,
  type WindowGeometry,
  type WindowPointer,
} from './protocol';

export class AppWindow {
  constructor(readonly label: string) {}

  private op<T = null>(name: ShellOp, extra: Record<string, unknown> = {}): Promise<T> {
    return bridge().shell(name, { label: this.label, ...extra } as never) as Promise<T>;
  }

  show() { return this.op('window.show'); }
  hide() { return this.op('window.hide'); }
  /** Asks the window to close as a person would; the main window's close handler hides it. */
  close() { return this.op('window.close'); }
  /** Removes the window without its close handler. */
  async destroy() {
    await this.op('window.destroy');
    windowsOf(bridge()).known.set(this.label, false);
    return null;
  }
  setFocus() { return this.op('window.setFocus'); }
  minimize() { return this.op('window.minimize'); }
  unminimize() { return this.op('window.unminimize'); }
  maximize() { return this.op('window.maximize'); }
  unmaximize() { return this.op('window.unmaximize'); }
  setFullscreen(fullscreen: boolean) { return this.op('window.setFullscreen', { fullscreen }); }
  isVisible() { return this.op<boolean>('window.isVisible'); }
  isMinimized() { return this.op<boolean>('window.isMinimized'); }
  isMaximized() { return this.op<boolean>('window.isMaximized'); }
  isFullscreen() { return this.op<boolean>('window.isFullscreen'); }
  setTitle(title: string) { return this.op('window.setTitle', { title }); }
  setSize(size: Size) { return this.op('window.setSize', { width: size.width, height: size.height }); }
  setMinSize(size: Size | null) { return this.op('window.setMinSize', { size }); }
  setMaxSize(size: Size | null) { return this.op('window.setMaxSize', { size }); }
  setResizable(resizable: boolean) { return this.op('window.setResizable', { resizable }); }
  setMaximizable(maximizable: boolean) { return this.op('window.setMaximizable', { maximizable }); }
  setMinimizable(minimizable: boolean) { return this.op('window.setMinimizable', { minimizable }); }
  setClosable(closable: boolean) { return this.op('window.setClosable', { closable }); }
  setDecorations(decorations: boolean) { return this.op('window.setDecorations', { decorations }); }
  setShadow(shadow: boolean) { return this.op('window.setShadow', { shadow }); }
  setAlwaysOnTop(alwaysOnTop: boolean) { return this.op('window.setAlwaysOnTop', { alwaysOnTop }); }
  setSkipTaskbar(skip: boolean) { return this.op('window.setSkipTaskbar', { skip }); }
  setIgnoreCursorEvents(ignore: boolean) { return this.op('window.setIgnoreCursorEvents', { ignore }); }
  setPosition(position: Point) { return this.op('window.setPosition', { x: position.x, y: position.y }); }
  /** A physical position: the one place that turns it into the shell's logical units, by the window's scale. */
  async setPhysicalPosition(position: Point, scaleFactor?: number) {
    const scale = scaleFactor ?? (await this.geometry()).scaleFactor;
    const k = Number.isFinite(scale) && scale > 0 ? scale : 1;
    return this.setPosition({ x: Math.round(position.x / k), y: Math.round(position.y / k) });
  }
  setAcceptFocus(accept: boolean) { return this.op('window.setAcceptFocus', { accept }); }
  /** Visibility, outer geometry and the pointer in one answer. */
  pointer() { return this.op<WindowPointer>('window.pointer'); }
  watchPointerReach(watch: boolean) { return this.op<boolean>('window.watchPointerReach', { watch }); }
  center() { return this.op('window.center'); }
  setBackgroundColor(color: Rgba) { return this.op('window.setBackgroundColor', { color }); }
  setTheme(theme: Theme) { return this.op('window.setTheme', { theme }); }
  startDragging() { return this.op('window.startDragging'); }
  setZoom(zoom: number) { return this.op('window.setZoom', { zoom }); }
  geometry() { return this.op<WindowGeometry>('window.geometry'); }
  /** The monitor the window is on, or null. */
  currentMonitor() { return this.op<Monitor | null>('window.monitor'); }

  /** Each focus change of this window; only the window itself hears its own. */
  onFocusChanged(handler: (focused: boolean) => void): Promise<Unlisten> {
    return bridge().listen(WINDOW_FOCUS_CHANGED_EVENT, (payload) => {
      const focused = payload && typeof payload === 'object' ? (payload as { focused?: unknown }).focused : undefined;
      if (typeof focused === 'boolean') handler(focused);
    });
  }

  /**
   * Each time the pointer comes within reach of this watched window, moves within it, or leaves
   * it, with where the pointer is (physical pixels; null when not known).
   */
  onPointerReach(handler: (near: boolean, pointer: Point | null | undefined) => void): Promise<Unlisten> {
    return bridge().listen(WINDOW_POINTER_REACH_EVENT, (payload) => {
      if (!payload || typeof payload !== 'object') return;
      const { near, pointer } = payload as { near?: unknown; pointer?: unknown };
      if (typeof near !== 'boolean') return;
      // A shell that sends only the reach leaves the pointer undefined: the page asks for it.
      const p = pointer as { x?: unknown; y?: unknown } | null | undefined;
      const point =
        p === null ? null : p && typeof p.x === 'number' && typeof p.y === 'number' ? { x: p.x, y: p.y } : undefined;
      handler(near, point);
    });
  }

  /** Runs once when the native side reports this window gone. */
  async onDestroyed(handler: () => void): Promise<Unlisten> {
    let stop: Unlisten = () => undefined;
    stop = await bridge().listen(WINDOW_DESTROYED_EVENT, (payload) => {
      const gone = payload && typeof payload === 'object' ? (payload as { label?: unknown }).label : undefined;
      if (gone !== this.label) return;
      stop();
      handler();
    });
    return stop;
  }
}

export function getCurrentWindow(): AppWindow {
  return new AppWindow(currentLabel());
}

// Whether each window asked about exists, per bridge: once this page hears "window:created" and
// "window:destroyed", an answer holds until one of them says otherwise, so the senders that look
// every second ask the native side once per window instead of each time.
interface KnownWindows {
  known: Map<string, boolean>;
  watching: boolean;
}
const windowsByBridge = new WeakMap<Bridge, KnownWindows>();

function labelIn(payload: unknown): string | null {
  const label = payload && typeof payload === 'object' ? (payload as { label?: unknown }).label : undefined;
  return typeof label === 'string' ? label : null;
}

function windowsOf(b: Bridge): KnownWindows {
  let state = windowsByBridge.get(b);
  if (state) return state;
  const made: KnownWindows = { known: new Map(), watching: false };
  windowsByBridge.set(b, made);
  state = made;
  if (!b.hasHost) return state;
  const mark = (exists: boolean) => (payload: unknown) => {
    const label = labelIn(payload);
    if (label !== null) made.known.set(label, exists);
  };
  // The native side keeps the order of messages: an answer asked for after both listens is
  // followed by every later change.
  Promise.all([b.listen(WINDOW_CREATED_EVENT, mark(true)), b.listen(WINDOW_DESTROYED_EVENT, mark(false))])
    .then(() => {
      made.watching = true;
    })
    .catch(() => undefined);
  return state;
}

/** Whether a window with that label exists; asked of the native side only until window events keep it. */
export async function windowExists(label: string): Promise<boolean> {
  const b = bridge();
  const state = windowsOf(b);
  const kept = state.watching ? state.known.get(label) : undefined;
  if (kept !== undefined) return kept;
  const watching = state.watching;
  const exists = await b.shell('window.exists', { label });
  // An event that came meanwhile is newer than this answer.
  if (watching && !state.known.has(label)) state.known.set(label, exists);
  return exists;
}

/** The window with that label, or null when none exists. */
export async function getWindow(label: string): Promise<AppWindow | null> {
  return (await windowExists(label)) ? new AppWindow(label) : null;
}

export async function createWindow(label: string, options: WindowCreateOptions): Promise<AppWindow> {
  const b = bridge();
  await b.shell('window.create', { label, ...options });
  windowsOf(b).known.set(label, true);
  return new AppWindow(label);
}

export function availableMonitors(): Promise<Monitor[]> {
  return bridge().shell('monitors', {});
}

export async function primaryMonitor(): Promise<Monitor | null> {
  const all = await availableMonitors();
  return all.find((m) => m.primary) ?? all[0] ?? null;
}

/** Physical pixels. */
export function cursorPosition(): Promise<Point> {
  return bridge().shell('cursorPosition', {});
}

/** The monitor whose bounds hold the physical point, or null. */
export async function monitorFromPoint(x: number, y: number): Promise<Monitor | null> {
  const all = await availableMonitors();
  return all.find((m) => x >= m.x && x < m.x + m.width && y >= m.y && y < m.y + m.height) ?? null;
}

/** Whether transparent window parts show the desktop; without a compositor they paint black. */
export function isScreenComposited(): Promise<boolean> {
  return bridge().shell('screen.isComposited', {});
}
