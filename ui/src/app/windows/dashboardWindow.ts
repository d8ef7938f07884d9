// The on-demand dashboard window, owned by the main window: created hidden, shown once its
// layout is applied and its page says it is ready (or after 3 s), reused while it lives.
import {
  createWindow,
  emitTo,
  getWindow,
  invoke,
  isDesktopHost,
  listen,
  type AppWindow,
  type PlatformKind,
  type Unlisten,
} from '../../platform';
import { applyDashboardLayout, type ChromeContext } from './windowChrome';
import { isValidIntent, type DashboardIntent } from './dashboardIntent';

export const DASHBOARD_LABEL = 'dashboard';
export const READY_DEADLINE_MS = 3000;

export interface DashboardWindowDeps {
  now: () => number;
  chrome: () => ChromeContext;
  /** The main window's own address. */
  pageUrl: () => string;
  /** Outside the desktop shell this document moves to the dashboard instead. */
  navigate: (url: string) => void;
}

interface ReadyGate {
  layoutDone: boolean;
  ready: boolean;
  timer: ReturnType<typeof setTimeout>;
  shown: boolean;
}

export function dashboardUrl(pageUrl: string, page: string): string {
  const url = new URL(pageUrl);
  url.searchParams.set('view', 'dashboard');
  url.searchParams.set('page', page);
  return url.toString();
}

export class DashboardWindowController {
  pendingIntent: DashboardIntent | null = null;
  private opening = false;
  private gate: ReadyGate | null = null;
  private stopDestroyed: Unlisten | null = null;
  private readonly stops: Unlisten[] = [];
  private generation = 0;

  constructor(private readonly deps: DashboardWindowDeps) {}

  /** The main window's listeners of the dashboard's signals. */
  async start(): Promise<void> {
    const generation = ++this.generation;
    // A stop() that came while subscribing withdraws what arrives after it.
    const keep = (stop: Unlisten) => (generation === this.generation ? this.stops.push(stop) : stop());
    try {
      keep(await listen('dashboard:ready', () => this.onReady()));
    } catch (error) {
      console.warn('[WINDOW] Dashboard ready listener unavailable; the deadline shows it:', error);
    }
    try {
      keep(await listen('dashboard:intent-pull', () => this.onIntentPull()));
      keep(await listen('dashboard:intent-ack', (payload) => this.onIntentAck(payload)));
    } catch {
      // Without events an intent simply expires.
    }
  }

  stop(): void {
    this.generation += 1;
    for (const stop of this.stops.splice(0)) stop();
    this.stopDestroyed?.();
    this.cancelGate();
  }

  get preparing(): boolean {
    return this.gate !== null && !this.gate.shown;
  }

  async open(page: string, intent?: DashboardIntent): Promise<void> {
    if (intent) this.pendingIntent = intent;
    if (!isDesktopHost()) {
      this.deps.navigate(dashboardUrl(this.deps.pageUrl(), page));
      return;
    }
    if (this.opening) return;
    if (this.preparing) {
      console.info('[WINDOW] Dashboard window still preparing; it shows when ready');
      return;
    }
    this.opening = true;
    try {
      const existing = await getWindow(DASHBOARD_LABEL).catch(() => null);
      if (existing) await this.reuse(existing, page);
      else await this.create(page);
    } finally {
      this.opening = false;
    }
  }

  /** Closes the dashboard (sign-out); failures are the caller's to log. */
  async close(): Promise<void> {
    const existing = await getWindow(DASHBOARD_LABEL);
    if (existing) await existing.close();
  }

  private async reuse(win: AppWindow, page: string): Promise<void> {
    console.info('[WINDOW] Reusing dashboard window');
    try {
      await win.show();
      await win.unminimize();
      // A page still loading is not there to write to yet; it asks for the intent once it is.
      await emitTo(DASHBOARD_LABEL, 'dashboard:navigate', page).catch(() => undefined);
      if (this.pendingIntent && isValidIntent(this.pendingIntent, this.deps.now())) {
        await emitTo(DASHBOARD_LABEL, 'dashboard:intent', this.pendingIntent).catch(() => undefined);
      }
      await applyDashboardLayout(win, this.deps.chrome());
      await win.setFocus();
      this.afterShow();
    } catch (error) {
      console.warn('[WINDOW] Stale dashboard handle — recreating:', error);
      await win.destroy().catch(() => undefined);
      await this.create(page);
    }
  }

  private async create(page: string): Promise<void> {
    console.info('[WINDOW] Creating dashboard window (hidden until ready)');
    const chrome = this.deps.chrome();
    this.cancelGate();
    const gate: ReadyGate = {
      layoutDone: false,
      ready: false,
      shown: false,
      timer: setTimeout(() => {
        if (gate.shown) return;
        console.warn('[WINDOW] Dashboard not ready in time; showing it anyway');
        void this.showGated(gate);
      }, READY_DEADLINE_MS),
    };
    this.gate = gate;
    let win: AppWindow;
    try {
      win = await createWindow(DASHBOARD_LABEL, {
        url: dashboardUrl(this.deps.pageUrl(), page),
        title: 'Zendaro Dashboard',
        width: 1280,
        height: 820,
        resizable: true,
        decorations: decorationsFor(chrome.platform, chrome.customFrame),
        center: true,
        visible: false,
        focus: false,
        fullscreen: false,
        backgroundColor: chrome.background,
      });
    } catch (error) {
      console.error('[APP] Failed to create dashboard window', error);
      this.cancelGate();
      return;
    }
    console.info('[WINDOW] Dashboard window created');
    this.stopDestroyed?.();
    this.stopDestroyed = await win.onDestroyed(() => {
      this.cancelGate();
      this.stopDestroyed = null;
      console.info('[WINDOW] Dashboard window destroyed');
    }).catch(() => null);
    try {
      await applyDashboardLayout(win, chrome);
    } catch (error) {
      console.warn('[APP] Unable to finalize dashboard window:', error);
    }
    gate.layoutDone = true;
    if (gate.ready) await this.showGated(gate);
  }

  private async showGated(gate: ReadyGate): Promise<void> {
    if (gate.shown || this.gate !== gate) return;
    gate.shown = true;
    clearTimeout(gate.timer);
    const win = await getWindow(DASHBOARD_LABEL).catch(() => null);
    try {
      if (!win) throw new Error('the dashboard window is gone');
      await win.show();
      await win.setFocus();
      this.afterShow();
    } catch (error) {
      console.warn('[APP] Unable to show the dashboard window:', error);
    }
  }

  private afterShow(): void {
    if (this.deps.chrome().platform !== 'windows') return;
    for (const delay of [200, 800, 2200]) {
      setTimeout(() => void invoke('repair_window_transparency').catch(() => undefined), delay);
    }
  }

  private onReady(): void {
    const gate = this.gate;
    if (!gate || gate.shown) return;
    gate.ready = true;
    if (gate.layoutDone) void this.showGated(gate);
  }

  private onIntentPull(): void {
    const intent = this.pendingIntent;
    if (!intent) return;
    if (!isValidIntent(intent, this.deps.now())) {
      this.pendingIntent = null;
      return;
    }
    emitTo(DASHBOARD_LABEL, 'dashboard:intent', intent).catch(() => undefined);
  }

  private onIntentAck(payload: unknown): void {
    const id = payload && typeof payload === 'object' ? (payload as { id?: unknown }).id : undefined;
    if (this.pendingIntent && id === this.pendingIntent.id) this.pendingIntent = null;
  }

  private cancelGate(): void {
    if (this.gate) clearTimeout(this.gate.timer);
    this.gate = null;
  }
}

/** Native decorations everywhere but with the Windows custom frame (see windowChrome.ts). */
export function decorationsFor(platform: PlatformKind, customFrame = false): boolean {
  return !(platform === 'windows' && customFrame);
}
