// The main window's side of the desktop widget window "mini": made on demand, placed in a bottom
// corner of the right monitor, kept on top and click-through, rebuilt when its page falls silent.
import {
  availableMonitors,
  createWindow,
  cursorPosition,
  emitTo,
  getCurrentWindow,
  getWindow,
  invoke,
  isDesktopHost,
  monitorFromPoint,
  primaryMonitor,
  type Monitor,
} from '../../platform';
import { readWidgetPrefs, type WidgetPrefs } from '../../services/widget/widgetPrefs';
import {
  WIDGET_SIZE,
  WIDGET_SIZE_KEY,
  followMonitor,
  monitorKey,
  widgetCornerPosition,
  type FollowState,
} from '../../services/widget/widgetGeometry';
import { RAISE_SPACING_MS, RECREATE_SPACING_MS, widgetIsSilent, widgetShouldRaise } from '../../services/widget/widgetUpkeepRules';
import { widgetLog } from '../../services/widget/widgetDiagnostics';
import type { WidgetChannel } from '../../services/widget/widgetChannel';

export const MINI_LABEL = 'mini';
const MOVING_LIMIT_MS = 5000;
const SIDE_MOVE_DELAY_MS = 1500;
// The monitor list is read again this often (a monitor plugged in or a panel added): a pass of
// the upkeep every second needs no round trip for a list that almost never changes.
export const MONITORS_REFRESH_MS = 10_000;
// The z-order is asked for at the raise spacing: a raise cannot come sooner anyway.
export const ZORDER_CHECK_MS = RAISE_SPACING_MS;

const FALLBACK_MONITOR: Monitor = { name: null, x: 0, y: 0, width: 1280, height: 800, workArea: null, scaleFactor: 1, primary: true };

export interface MiniWindowDeps {
  now: () => number;
  /** The watchdog's clock: monotonic, so a resume from suspend or a wall-clock change is no silence. */
  elapsed?: () => number;
  pageUrl: () => string;
  readPrefs?: () => WidgetPrefs;
  /** The widget channel's liveness marks, kept with the window's upkeep. */
  liveness?: Pick<WidgetChannel, 'setWidgetVisible' | 'recordWidgetCreated' | 'recordWidgetBeat'>;
}

export function miniUrl(pageUrl: string): string {
  const url = new URL(pageUrl);
  url.searchParams.set('view', 'mini');
  url.searchParams.delete('page');
  return url.toString();
}

function pointOf(value: unknown): { x: number; y: number } | null {
  if (Array.isArray(value) && value.length === 2 && value.every((n) => typeof n === 'number')) return { x: value[0], y: value[1] };
  if (value && typeof value === 'object') {
    const { x, y } = value as { x?: unknown; y?: unknown };
    if (typeof x === 'number' && typeof y === 'number') return { x, y };
  }
  return null;
}

interface ZorderReport {
  demoted?: boolean;
  above?: Array<{ process?: string; topmost?: boolean }>;
  foreground?: string;
}

export class MiniWindowController {
  isOpening = false;
  isVisible = false;
  appliedSize: string | null = null;
  lastRecreateAt: number | null = null;
  lastRaiseAt = 0;
  follow: FollowState = { monitorKey: null, candidateKey: null, candidateSince: 0 };
  movingUntil = 0;
  forcedByTray = false;
  pointerInside = false;
  lastPointerMovedAt = 0;
  lastAliveAt: number | null = null;
  watchSince = 0;
  /** The click-through this page last set on the window; forgotten at each pointer report. */
  clickThrough: boolean | null = null;
  private monitorsSeen: { list: Monitor[]; at: number } | null = null;
  private zorderAskedAt: number | null = null;
  private sideTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly deps: MiniWindowDeps) {}

  private markVisible(visible: boolean): void {
    this.isVisible = visible;
    this.deps.liveness?.setWidgetVisible(visible);
  }

  private elapsed(): number {
    return (this.deps.elapsed ?? (() => performance.now()))();
  }

  private prefs(): WidgetPrefs {
    return (this.deps.readPrefs ?? readWidgetPrefs)();
  }

  private async monitors(): Promise<Monitor[] | null> {
    const at = this.elapsed();
    if (this.monitorsSeen && at - this.monitorsSeen.at < MONITORS_REFRESH_MS) return this.monitorsSeen.list;
    const list = await availableMonitors().catch(() => null);
    this.monitorsSeen = list ? { list, at } : null;
    return list;
  }

  private async targetMonitor(): Promise<Monitor> {
    const all = await this.monitors();
    // With one monitor every step below ends on it: no anchor or pointer to ask for.
    if (all && all.length === 1) return all[0]!;
    const under = (point: { x: number; y: number } | null) =>
      point && all ? all.find((m) => point.x >= m.x && point.x < m.x + m.width && point.y >= m.y && point.y < m.y + m.height) ?? null : null;
    const anchored = under(pointOf(await invoke('get_foreground_window_anchor').catch(() => null)));
    if (anchored) return anchored;
    const pointed = under(await cursorPosition().catch(() => null));
    if (pointed) return pointed;
    return (
      (await getCurrentWindow().currentMonitor().catch(() => null)) ??
      (await primaryMonitor().catch(() => null)) ??
      FALLBACK_MONITOR
    );
  }

  async open(): Promise<void> {
    if (!isDesktopHost()) return;
    const prefs = this.prefs();
    if ((!prefs.enabled && !this.forcedByTray) || this.isOpening) return;
    this.isOpening = true;
    try {
      const monitor = await this.targetMonitor();
      const corner = widgetCornerPosition(monitor, prefs.side).logical;
      const key = monitorKey(monitor);
      const existing = await getWindow(MINI_LABEL).catch(() => null);
      if (existing) {
        try {
          const moving = this.deps.now() < this.movingUntil;
          if (!moving && this.appliedSize !== WIDGET_SIZE_KEY) {
            await existing.setSize(WIDGET_SIZE);
            await existing.setPosition(corner);
            this.appliedSize = WIDGET_SIZE_KEY;
          }
          if (!moving) {
            const next = followMonitor(this.follow, key, this.deps.now(), this.isVisible);
            this.follow = next.state;
            if (next.move) {
              await existing.setPosition(corner);
              widgetLog(`moved to ${key}`);
            }
          }
          if (!this.pointerInside && this.clickThrough !== true) {
            await existing
              .setIgnoreCursorEvents(true)
              .then(() => (this.clickThrough = true))
              .catch((error: unknown) => console.warn('[APP] Unable to set mini click-through:', error));
          }
          // A window this page showed stays shown until this page hides it.
          const wasVisible = this.isVisible;
          if (!wasVisible) await existing.show();
          this.markVisible(true);
          // Shown again, or found open by a freshly loaded main page: its silence counts from now.
          if (!wasVisible) this.watchSince = this.elapsed();
          if (!wasVisible) await emitTo(MINI_LABEL, 'widget:shown').catch(() => undefined);
          return;
        } catch (error) {
          console.warn('[APP] Mini window handle is dead — recreating:', error);
          await existing.destroy().catch(() => undefined);
          this.markVisible(false);
          this.clickThrough = null;
        }
      }
      await this.create(corner, key);
    } finally {
      this.isOpening = false;
    }
  }

  private async create(position: { x: number; y: number }, key: string): Promise<void> {
    try {
      const win = await createWindow(MINI_LABEL, {
        url: miniUrl(this.deps.pageUrl()),
        title: 'Zendaro',
        width: WIDGET_SIZE.width,
        height: WIDGET_SIZE.height,
        x: position.x,
        y: position.y,
        resizable: false,
        maximizable: false,
        minimizable: false,
        decorations: false,
        shadow: false,
        transparent: true,
        alwaysOnTop: true,
        skipTaskbar: true,
        visible: true,
        focus: false,
        // At rest the widget never takes the keyboard from the person's app.
        focusable: false,
        visibleOnAllWorkspaces: true,
      });
      this.clickThrough = null;
      await win
        .setIgnoreCursorEvents(true)
        .then(() => (this.clickThrough = true))
        .catch((error: unknown) => console.warn('[APP] Unable to set mini click-through:', error));
      this.appliedSize = WIDGET_SIZE_KEY;
      this.follow = { monitorKey: key, candidateKey: null, candidateSince: 0 };
      this.markVisible(true);
      this.deps.liveness?.recordWidgetCreated(this.deps.now());
      this.watchSince = this.elapsed();
      this.lastAliveAt = null;
      widgetLog(`created on ${key}`);
    } catch (error) {
      console.error('[APP] Failed to create mini window', error);
    }
  }

  /** The tray's "Show widget": shows it even while the preference is off. */
  async showFromTray(): Promise<void> {
    this.forcedByTray = true;
    widgetLog('tray: show widget requested; rebuilding');
    await this.destroyWindow();
    await this.open();
    try {
      await invoke('raise_widget_window');
    } catch (error) {
      console.warn('[APP] raise_widget_window failed:', error);
    }
    this.lastRaiseAt = this.deps.now();
  }

  async close(): Promise<void> {
    const wasVisible = this.isVisible;
    try {
      const win = await getWindow(MINI_LABEL);
      if (win) {
        await win.hide();
        // A page not there yet needs no telling.
        if (wasVisible) await emitTo(MINI_LABEL, 'widget:hidden').catch(() => undefined);
        this.clickThrough = null;
        await win
          .setIgnoreCursorEvents(true)
          .then(() => (this.clickThrough = true))
          .catch(() => undefined);
      }
    } catch (error) {
      console.warn('[APP] Unable to close mini window:', error);
    } finally {
      this.markVisible(false);
      this.forcedByTray = false;
      this.pointerInside = false;
    }
  }

  private async destroyWindow(): Promise<void> {
    const win = await getWindow(MINI_LABEL).catch(() => null);
    if (win) await win.destroy().catch(() => undefined);
    this.markVisible(false);
    this.clickThrough = null;
  }

  /** One pass of the main window's upkeep: refresh, raise when pushed down, rebuild when silent. */
  async upkeep(): Promise<void> {
    try {
      await this.open();
      if (!this.isVisible) return;
      const now = this.deps.now();
      const elapsed = this.elapsed();
      if (this.zorderAskedAt === null || elapsed - this.zorderAskedAt >= ZORDER_CHECK_MS) {
        this.zorderAskedAt = elapsed;
        const report = (await invoke<ZorderReport>('widget_zorder_report').catch(() => null)) ?? {};
        if (widgetShouldRaise(Boolean(report.demoted), this.lastRaiseAt, now)) {
          await invoke('raise_widget_window');
          this.lastRaiseAt = now;
          const above = (report.above ?? []).filter((w) => !w.topmost).map((w) => w.process ?? '?');
          widgetLog(`demoted under ${above.length ? above.join(', ') : '?'}; foreground ${report.foreground || '?'}; raised`);
        }
      }
      const spaced = this.lastRecreateAt === null || elapsed - this.lastRecreateAt > RECREATE_SPACING_MS;
      if (widgetIsSilent(this.isVisible, this.lastAliveAt, this.watchSince, elapsed) && spaced) {
        this.lastRecreateAt = elapsed;
        console.warn('[APP] Widget webview went silent — recreating it');
        widgetLog('heartbeat silent for 20s; destroying and recreating');
        await this.destroyWindow();
        await this.open();
      }
    } catch (error) {
      console.warn('[APP] Unable to sync mini window state:', error);
    }
  }

  onAlive(): void {
    this.lastAliveAt = this.elapsed();
    this.deps.liveness?.recordWidgetBeat(this.deps.now());
  }

  onCursor(payload: unknown): void {
    if (!payload || typeof payload !== 'object') return;
    const { inside, movedAt } = payload as { inside?: unknown; movedAt?: unknown };
    // The widget may have let the pointer through meanwhile: the next pass sets it again.
    if (typeof inside === 'boolean') {
      this.pointerInside = inside;
      this.clickThrough = null;
    }
    if (typeof movedAt === 'number' && movedAt > this.lastPointerMovedAt) this.lastPointerMovedAt = movedAt;
  }

  onMoving(payload: unknown): void {
    const { moving, until } = (payload && typeof payload === 'object' ? payload : {}) as { moving?: unknown; until?: unknown };
    this.movingUntil = moving === true && typeof until === 'number' && Number.isFinite(until) ? Math.min(until, this.deps.now() + MOVING_LIMIT_MS) : 0;
  }

  /** Preference changes from any window. */
  onPrefsChanged(previous: WidgetPrefs, next: WidgetPrefs, popupVisible: () => Promise<boolean>): void {
    if (previous.side !== next.side) {
      if (this.sideTimer) clearTimeout(this.sideTimer);
      this.sideTimer = setTimeout(() => void this.placeOnSide(next.side), SIDE_MOVE_DELAY_MS);
    }
    if (previous.enabled !== next.enabled) {
      this.forcedByTray = false;
      if (!next.enabled) void this.close();
      else void popupVisible().then((visible) => (visible ? undefined : this.open())).catch(() => undefined);
    }
  }

  private async placeOnSide(side: 'left' | 'right'): Promise<void> {
    this.sideTimer = null;
    if (!this.isVisible || this.deps.now() < this.movingUntil) return;
    try {
      const win = await getWindow(MINI_LABEL);
      if (!win) return;
      const geometry = await win.geometry();
      const centre = { x: geometry.x + geometry.width / 2, y: geometry.y + geometry.height / 2 };
      const monitor = (await monitorFromPoint(centre.x, centre.y)) ?? (await this.targetMonitor());
      const corner = widgetCornerPosition(monitor, side);
      if (Math.abs(corner.physical.x - geometry.x) > 2 || Math.abs(corner.physical.y - geometry.y) > 2) {
        await win.setPosition(corner.logical);
        widgetLog(`placed on the ${side} side`);
      }
    } catch (error) {
      console.warn('[APP] Unable to sync mini window state:', error);
    }
  }

  dispose(): void {
    if (this.sideTimer) clearTimeout(this.sideTimer);
  }
}
