// The frame of the main window per screen mode, and the dashboard's frame. On Linux both the
// dashboard and the main window's system screens keep the native decorations: the web side draws
// its own window controls only on another platform, and a frameless window there could be
// neither moved nor closed with the mouse.
import { invoke, type AppWindow, type PlatformKind, type Point, type Rect, type Rgba, type Size } from '../../platform';
import { TRACKING_SCREEN_COLOR, TRANSPARENT } from './windowColors';

/** The journey is a system screen whose lesson stage needs a wide window. */
export type MainWindowMode = 'system-screen' | 'journey-screen' | 'tracking-popup';

// The journey's size on Linux, where macOS maximises it: its lesson stage shows beside the steps
// only from 1100 px wide. Fitted to the work area with room for the frame.
export const JOURNEY_SIZE: Size = { width: 1240, height: 760 };
const FRAME_ROOM: Size = { width: 40, height: 80 };

export interface ChromeContext {
  platform: PlatformKind;
  background: Rgba;
  popup: Size;
  /** The Windows custom frame; off in this build. */
  customFrame?: boolean;
}

export async function applyDashboardLayout(win: AppWindow, ctx: ChromeContext): Promise<void> {
  await win.setResizable(true);
  if (ctx.platform === 'macos') {
    await win.setFullscreen(false);
    await win.unmaximize();
    await win.setDecorations(true);
    await win.setBackgroundColor(ctx.background);
    await win.setMaximizable(false);
    await win.setSize({ width: 1280, height: 820 });
    await win.center();
  } else if (ctx.platform === 'windows') {
    await win.setFullscreen(false);
    await win.setDecorations(!ctx.customFrame);
    await win.setBackgroundColor(ctx.background);
    await win.setMaximizable(true);
    await win.setShadow(true);
    if (!(await win.isMaximized())) await win.maximize();
  } else {
    await win.setDecorations(true);
  }
}

export async function applyMainWindowChrome(win: AppWindow, mode: MainWindowMode, ctx: ChromeContext): Promise<void> {
  if (ctx.platform !== 'windows' && mode === 'tracking-popup') {
    await win.setFullscreen(false);
    await win.unmaximize();
  }
  if (mode !== 'tracking-popup') {
    await win.setTitle('Zendaro');
    await win.setMinSize(null);
    await win.setMaxSize(null);
    await win.setMinimizable(true);
    await win.setClosable(true);
    if (ctx.platform === 'macos') {
      await win.setResizable(true);
      await win.setFullscreen(false);
      await win.setDecorations(true);
      await win.setBackgroundColor(ctx.background);
      await win.setMaximizable(true);
      await win.maximize();
    } else {
      await applyDashboardLayout(win, ctx);
      if (ctx.platform === 'linux' && mode === 'journey-screen') await growCentred(win, JOURNEY_SIZE);
    }
    return;
  }
  const fixed = async () => {
    await win.setMinSize(ctx.popup);
    await win.setMaxSize(ctx.popup);
    await win.setSize(ctx.popup);
    await win.setResizable(false);
    await win.setMaximizable(false);
    await win.setMinimizable(true);
    await win.setClosable(true);
  };
  if (ctx.platform === 'macos') {
    await win.setDecorations(true);
    await win.setTitle('');
    await win.setBackgroundColor(TRACKING_SCREEN_COLOR);
    await fixed();
    await win.setShadow(true);
    await win.center();
    return;
  }
  await win.setDecorations(false);
  await win.setTitle('Zendaro');
  await fixed();
  await win.setShadow(false);
  await invoke('repair_window_transparency').catch(() => undefined);
  try {
    await win.setBackgroundColor(TRANSPARENT);
  } catch (error) {
    console.warn('[WINDOW] Unable to set tracking popup background:', error);
  }
  // Linux keeps the popup where the user put it: the resize grows it from its top-left corner.
  await keepOnScreen(win, ctx.popup);
}

/** The size a window wanting `want` gets in this work area (logical pixels), leaving room for its frame. */
export function fittedSize(want: Size, area: Size): Size {
  return {
    width: Math.max(1, Math.min(want.width, area.width - FRAME_ROOM.width)),
    height: Math.max(1, Math.min(want.height, area.height - FRAME_ROOM.height)),
  };
}

/** Grows a smaller window to `want`, fitted to its monitor's work area, and centres it. A window
 * already that big (the person widened it) keeps its size. */
async function growCentred(win: AppWindow, want: Size): Promise<void> {
  try {
    const [geometry, monitor] = await Promise.all([win.geometry(), win.currentMonitor()]);
    const m = monitor?.scaleFactor || 1;
    const area = monitor ? (monitor.workArea ?? monitor) : null;
    const size = area ? fittedSize(want, { width: area.width / m, height: area.height / m }) : want;
    const k = geometry.scaleFactor || 1;
    if (geometry.width / k >= size.width && geometry.height / k >= size.height) return;
    await win.setSize(size);
    await win.center();
  } catch (error) {
    console.warn('[WINDOW] Unable to size the journey window:', error);
  }
}

/** Where a window of this size at this spot goes to lie inside the area; null when it already does. */
export function onScreenPosition(at: Point, size: Size, area: Rect): Point | null {
  const x = Math.max(area.x, Math.min(at.x, area.x + area.width - size.width));
  const y = Math.max(area.y, Math.min(at.y, area.y + area.height - size.height));
  return x === at.x && y === at.y ? null : { x, y };
}

/** Moves a window that a resize pushed past its monitor's work area back inside it. */
export async function keepOnScreen(win: AppWindow, size: Size): Promise<void> {
  try {
    const [geometry, monitor] = await Promise.all([win.geometry(), win.currentMonitor()]);
    if (!monitor) return;
    // Both come in device pixels; positions are set in logical ones.
    const k = geometry.scaleFactor || 1;
    const m = monitor.scaleFactor || 1;
    const area = monitor.workArea ?? monitor;
    const next = onScreenPosition({ x: geometry.x / k, y: geometry.y / k }, size, {
      x: area.x / m,
      y: area.y / m,
      width: area.width / m,
      height: area.height / m,
    });
    if (next) await win.setPosition(next);
  } catch (error) {
    console.warn('[WINDOW] Unable to keep the popup on screen:', error);
  }
}

/** On the second animation frame, or after 350 ms at the latest. */
export function afterLayoutSettles(run: () => void): () => void {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    window.clearTimeout(timer);
    run();
  };
  const timer = window.setTimeout(once, 350);
  let frame = 0;
  if (typeof window.requestAnimationFrame === 'function') {
    frame = window.requestAnimationFrame(() => {
      frame = window.requestAnimationFrame(once);
    });
  }
  return () => {
    done = true;
    window.clearTimeout(timer);
    if (frame && typeof window.cancelAnimationFrame === 'function') window.cancelAnimationFrame(frame);
  };
}

export interface ApplyModeOptions {
  /** Show the window once the frame is on: the page's first frame only. A later frame leaves the
   * window as it is: a size or screen change is no request to see it, and the person may close the
   * window while the frame is applied. */
  reveal: boolean;
  /** Asked just before the reveal: false when the person put the window away while the frame was
   * being applied, which then stays away. */
  stillWanted?: () => boolean;
}

/** Applies the frame, then reveals the window once the page has painted. */
export async function applyMainWindowMode(
  win: AppWindow,
  mode: MainWindowMode,
  ctx: ChromeContext,
  { reveal, stillWanted }: ApplyModeOptions = { reveal: true },
): Promise<void> {
  try {
    await applyMainWindowChrome(win, mode, ctx);
  } catch (error) {
    console.warn('[APP] Unable to apply window mode:', error);
  }
  if (!reveal) return;
  await new Promise<void>((resolve) => afterLayoutSettles(resolve));
  if (stillWanted && !stillWanted()) return;
  try {
    await win.show();
  } catch (error) {
    console.warn('[WINDOW] Unable to reveal the prepared window:', error);
  }
}

interface QueuedFrame {
  win: AppWindow;
  mode: MainWindowMode;
  ctx: ChromeContext;
}
let framing: Promise<void> = Promise.resolve();
let latestFrame: QueuedFrame | null = null;
let owedReveal: ApplyModeOptions | null = null;
const FRAME_WAIT_LIMIT_MS = 3000;

/** Applies the main window's frames one after another. A frame asked for while another is applied
 * replaces any still waiting: modes can follow each other within a render (journey, system screen,
 * popup at the finish), and two frames applied at once interleave their size calls. A reveal asked
 * for by a replaced frame is made by the one that replaces it. */
export function queueMainWindowMode(
  win: AppWindow,
  mode: MainWindowMode,
  ctx: ChromeContext,
  options: ApplyModeOptions = { reveal: true },
): Promise<void> {
  latestFrame = { win, mode, ctx };
  if (options.reveal && !owedReveal) owedReveal = options;
  // A frame whose shell calls never answer holds the next one back only so long.
  const before = Promise.race([framing, new Promise<void>((resolve) => setTimeout(resolve, FRAME_WAIT_LIMIT_MS))]);
  framing = before.then(async () => {
    const frame = latestFrame;
    if (!frame) return;
    latestFrame = null;
    const reveal = owedReveal;
    owedReveal = null;
    await applyMainWindowMode(frame.win, frame.mode, frame.ctx, reveal ?? { reveal: false });
  }).catch((error) => console.warn('[WINDOW] Unable to apply a queued frame:', error));
  return framing;
}
