// Background auto-sync: a push-then-pull every 5 minutes for a profile whose stored
// `background_sync` is on; started once per window with the app services.
export const AUTO_SYNC_INTERVAL_MS = 300_000;
export const BACKGROUND_SYNC_EVENT = 'candle:background-sync-changed';

export interface AutoSyncDeps {
  desktop: () => boolean;
  /** This window's view parameter. */
  view: () => string;
  /** The stored profile's `background_sync`. */
  readSetting: () => Promise<unknown>;
  syncNow: (reason: string) => Promise<unknown>;
  events?: Pick<Window, 'addEventListener'>;
  log?: { info: (...args: unknown[]) => void; error: (...args: unknown[]) => void };
}

export interface AutoSync {
  initializeAppServices: () => Promise<void>;
  applySetting: () => Promise<void>;
  /** Whether the 5-minute timer is set. */
  timerSet: () => boolean;
}

export function createAutoSync(deps: AutoSyncDeps): AutoSync {
  const log = deps.log ?? console;
  let timer: ReturnType<typeof setInterval> | null = null;
  let started = false;

  async function enabled(): Promise<boolean> {
    if (!deps.desktop()) return false;
    const view = deps.view();
    if (view === 'dashboard' || view === 'mini') return false;
    try {
      return Boolean(await deps.readSetting());
    } catch (error) {
      log.error('[AUTO_SYNC] Unable to read user settings', error);
      return false;
    }
  }

  async function run(reason: string): Promise<void> {
    if (!deps.desktop()) {
      log.info('[AUTO_SYNC] Skipped (not in desktop app).');
      return;
    }
    if (!(await enabled())) {
      log.info('[AUTO_SYNC] Skipped (background sync disabled).');
      return;
    }
    await deps.syncNow(`auto-${reason}`);
  }

  async function applySetting(): Promise<void> {
    if (!(await enabled())) {
      if (timer !== null) clearInterval(timer);
      timer = null;
      return;
    }
    if (timer === null) timer = setInterval(() => void run('background'), AUTO_SYNC_INTERVAL_MS);
    await run('startup');
  }

  return {
    async initializeAppServices() {
      log.info('[SERVICES] Initializing app services...');
      if (!started) {
        started = true;
        (deps.events ?? window).addEventListener(BACKGROUND_SYNC_EVENT, () => void applySetting());
        await applySetting();
      }
      log.info('[SERVICES] ✅ All services initialized');
    },
    applySetting,
    timerSet: () => timer !== null,
  };
}
