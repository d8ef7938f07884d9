// The updater of one window. The main window asks the shell, downloads in the background and
// installs on request; the dashboard mirrors its state and forwards "check" and "restart" to it;
// the widget takes no part.
import {
  checkUpdate,
  emit,
  emitTo,
  errorText,
  invoke,
  isDesktopHost,
  listen,
  subscribeAll,
  type EventHandler,
  type UpdateHandle,
  type Unlisten,
} from '../../platform';
import { IDLE_STATE, readUpdateState, type UpdateState } from './updateState';

export const UPDATE_STATUS_EVENT = 'zendaro:update-status';
export const UPDATE_STATUS_REMOTE_EVENT = 'zendaro:update-status-remote';
export const UPDATE_STATUS_REQUEST_EVENT = 'zendaro:update-status-request';
export const UPDATE_CHECK_EVENT = 'zendaro:update-check';
export const UPDATE_APPLY_EVENT = 'zendaro:update-apply';

export const UPDATE_CHECK_INTERVAL_MS = 6 * 60 * 60 * 1000;

/** "runner": the main window (or a page without a view); "relay": any other; "inert": the widget. */
export type UpdaterRole = 'runner' | 'relay' | 'inert';

export function updaterRoleOf(view: string | null | undefined): UpdaterRole {
  if (view === 'mini') return 'inert';
  if (!view || view === 'main') return 'runner';
  return 'relay';
}

// Words of a failure that says nothing is wrong with the update itself: an automatic check that
// meets one leaves no trace on screen.
const NETWORK_WORDS = ['fetch', 'network', 'timeout', 'timed out', 'connection', 'resolve', 'dns', 'unreachable', 'offline'];
// The shell's answer for a build or an installation that cannot update: every development build
// says it at each start, so only a person asking should see it.
const UNAVAILABLE_PREFIX = 'Updates unavailable:';

export function isQuietCheckFailure(message: string): boolean {
  if (message.startsWith(UNAVAILABLE_PREFIX)) return true;
  const lower = message.toLowerCase();
  return NETWORK_WORDS.some((word) => lower.includes(word));
}

// The shell's texts when the downloaded file is gone, unreadable or no longer verifies: trying it
// again would fail the same way, so the next check has to download anew.
const STALE_PACKAGE_WORDS = ['no longer verifies', 'signature', 'no downloaded update', 'downloaded update could not be read'];

export function installFailureDropsPackage(message: string): boolean {
  const lower = message.toLowerCase();
  return STALE_PACKAGE_WORDS.some((word) => lower.includes(word));
}

export interface UpdaterPorts {
  /** The document's `data-window-view`, read at each call. */
  view: () => string | null | undefined;
  inShell: () => boolean;
  check: () => Promise<UpdateHandle | null>;
  restart: () => Promise<void>;
  /** Cross-window: to every window. */
  emit: (event: string, payload?: unknown) => Promise<void>;
  emitToMain: (event: string, payload?: unknown) => Promise<void>;
  listen: (event: string, handler: EventHandler) => Promise<Unlisten>;
  /** Where "zendaro:update-status" is dispatched in this window. */
  target: EventTarget;
}

export function defaultUpdaterPorts(): UpdaterPorts {
  return {
    view: () => document.documentElement.dataset.windowView,
    inShell: isDesktopHost,
    check: checkUpdate,
    restart: () => invoke('restart_app'),
    emit: (event, payload) => emit(event, payload ?? null),
    emitToMain: (event, payload) => emitTo('main', event, payload ?? null),
    listen,
    target: window,
  };
}

interface Downloaded {
  handle: UpdateHandle;
  /** Installed but the restart failed: trying again only restarts. */
  installed: boolean;
}

export interface SubscribeOptions {
  /** Also follow the main window's state (inside the desktop shell). */
  crossWindow?: boolean;
}

/** Starts listeners and tells when they are all in place; stop works at any time. */
function listenAll(ports: UpdaterPorts, pairs: Array<[string, EventHandler]>): { stop: Unlisten; ready: Promise<void> } {
  let markReady: () => void = () => undefined;
  const ready = new Promise<void>((resolve) => (markReady = resolve));
  const stop = subscribeAll((event, handler) => ports.listen(event, handler), pairs, {
    onReady: () => markReady(),
    onError: (event, error) => console.warn(`[Updater] Unable to listen to ${event}:`, error),
  });
  return { stop, ready };
}

export class UpdaterService {
  private state: UpdateState = IDLE_STATE;
  private downloaded: Downloaded | null = null;
  private checking = false;
  private installing = false;
  private relayUsers = 0;
  private stopRelayListeners: Unlisten | null = null;
  private mirrorUsers = 0;
  private stopMirror: Unlisten | null = null;

  constructor(private readonly ports: UpdaterPorts = defaultUpdaterPorts()) {}

  role(): UpdaterRole {
    return updaterRoleOf(this.ports.view());
  }

  getUpdateState(): UpdateState {
    return this.state;
  }

  /** Answers true when an update is downloaded and waits for a restart. */
  async checkForUpdate({ manual = false }: { manual?: boolean } = {}): Promise<boolean> {
    if (this.role() !== 'runner') return false;
    if (this.downloaded) {
      // An install under way keeps saying so.
      if (!this.installing) this.publish({ phase: 'ready', version: this.downloaded.handle.version, ...this.notesOf(this.downloaded.handle) });
      return true;
    }
    if (this.checking) return false;
    this.checking = true;
    try {
      this.publish({ phase: 'checking' });
      const handle = await this.ports.check();
      if (!handle) {
        console.info('[Updater] No updates available');
        this.publish({ phase: 'none' });
        return false;
      }
      console.info(`[Updater] Update available: ${handle.version} (current ${handle.currentVersion})`);
      let received = 0;
      let total: number | undefined;
      const downloading = () =>
        this.publish(
          total === undefined
            ? { phase: 'downloading', version: handle.version, received }
            : { phase: 'downloading', version: handle.version, received, total },
        );
      downloading();
      await handle.download((step) => {
        if (step.event === 'Started') {
          if (typeof step.contentLength === 'number' && step.contentLength > 0) total = step.contentLength;
          downloading();
        } else if (step.event === 'Progress') {
          received += step.chunkLength;
          downloading();
        } else {
          console.info('[Updater] Download finished — waiting for restart');
        }
      });
      this.downloaded = { handle, installed: false };
      this.publish({ phase: 'ready', version: handle.version, ...this.notesOf(handle) });
      return true;
    } catch (error) {
      console.warn('[Updater] Update check failed:', error);
      const message = errorText(error);
      this.publish(!manual && isQuietCheckFailure(message) ? { phase: 'idle' } : { phase: 'error', message });
      return false;
    } finally {
      this.checking = false;
    }
  }

  async installUpdate(): Promise<void> {
    if (this.role() !== 'runner' || !this.downloaded || this.installing) return;
    const downloaded = this.downloaded;
    const { version } = downloaded.handle;
    this.installing = true;
    try {
      this.publish({ phase: 'installing', version });
      if (!downloaded.installed) {
        await downloaded.handle.install();
        downloaded.installed = true;
      }
      await this.ports.restart();
    } catch (error) {
      console.error('[Updater] Install failed:', error);
      const message = errorText(error);
      if (!downloaded.installed && installFailureDropsPackage(message)) this.downloaded = null;
      this.publish({ phase: 'error', version, message });
    } finally {
      this.installing = false;
    }
  }

  /** A person's "Check now": the main window checks; another window asks it to. */
  async requestUpdateCheck(): Promise<boolean> {
    switch (this.role()) {
      case 'runner':
        return this.checkForUpdate({ manual: true });
      case 'relay':
        if (this.ports.inShell()) await this.ports.emitToMain(UPDATE_CHECK_EVENT).catch(() => undefined);
        return false;
      default:
        return false;
    }
  }

  /** A person's "Restart": installs the downloaded update, here or in the main window. */
  async requestUpdateRestart(): Promise<boolean> {
    switch (this.role()) {
      case 'runner':
        if (!this.downloaded) return false;
        await this.installUpdate();
        return true;
      case 'relay':
        if (this.ports.inShell()) await this.ports.emitToMain(UPDATE_APPLY_EVENT).catch(() => undefined);
        return false;
      default:
        return false;
    }
  }

  subscribeUpdateState(callback: (state: UpdateState) => void, { crossWindow = false }: SubscribeOptions = {}): Unlisten {
    if (this.role() === 'inert') return () => undefined;
    const onStatus = (event: Event) => {
      const state = readUpdateState((event as CustomEvent<unknown>).detail);
      if (state) callback(state);
    };
    this.ports.target.addEventListener(UPDATE_STATUS_EVENT, onStatus);
    // The main window's own state is already this window's; only the others mirror it.
    const mirrored = crossWindow && this.role() === 'relay' && this.ports.inShell();
    if (mirrored) this.startMirror();
    let active = true;
    return () => {
      if (!active) return;
      active = false;
      this.ports.target.removeEventListener(UPDATE_STATUS_EVENT, onStatus);
      if (mirrored) this.endMirror();
    };
  }

  /** Main window only: answers the other windows' requests. */
  startUpdateRelay(): Unlisten {
    if (this.role() !== 'runner' || !this.ports.inShell()) return () => undefined;
    if (this.relayUsers++ === 0) {
      this.stopRelayListeners = listenAll(this.ports, [
        [UPDATE_STATUS_REQUEST_EVENT, () => this.announce(this.state)],
        [UPDATE_APPLY_EVENT, () => void this.installUpdate()],
        [UPDATE_CHECK_EVENT, () => void this.checkForUpdate({ manual: true })],
      ]).stop;
    }
    let active = true;
    return () => {
      if (!active) return;
      active = false;
      if (--this.relayUsers === 0) {
        this.stopRelayListeners?.();
        this.stopRelayListeners = null;
      }
    };
  }

  /** Main window inside the shell: the relay, a check now and one every six hours. */
  startUpdateSchedule(): Unlisten {
    if (this.role() !== 'runner' || !this.ports.inShell()) return () => undefined;
    const stopRelay = this.startUpdateRelay();
    void this.checkForUpdate();
    const timer = setInterval(() => void this.checkForUpdate(), UPDATE_CHECK_INTERVAL_MS);
    return () => {
      clearInterval(timer);
      stopRelay();
    };
  }

  private notesOf(handle: UpdateHandle): { notes?: string } {
    return handle.body ? { notes: handle.body } : {};
  }

  private publish(next: UpdateState): void {
    this.setLocal(next);
    if (this.role() === 'runner' && this.ports.inShell()) this.announce(next);
  }

  private setLocal(next: UpdateState): void {
    this.state = next;
    this.ports.target.dispatchEvent(new CustomEvent(UPDATE_STATUS_EVENT, { detail: next }));
  }

  private announce(state: UpdateState): void {
    this.ports.emit(UPDATE_STATUS_REMOTE_EVENT, state).catch(() => undefined);
  }

  private startMirror(): void {
    if (this.mirrorUsers++ > 0) {
      // A later follower still wants the current state, which this window already mirrors.
      return;
    }
    const { stop, ready } = listenAll(this.ports, [
      [UPDATE_STATUS_REMOTE_EVENT, (payload) => {
        const state = readUpdateState(payload);
        if (state) this.setLocal(state);
      }],
    ]);
    this.stopMirror = stop;
    // Asked once the listener is in place, so the answer cannot pass it by.
    void ready.then(() => {
      if (this.stopMirror === stop) this.ports.emitToMain(UPDATE_STATUS_REQUEST_EVENT).catch(() => undefined);
    });
  }

  private endMirror(): void {
    if (--this.mirrorUsers > 0) return;
    this.stopMirror?.();
    this.stopMirror = null;
  }
}

let shared: UpdaterService | null = null;

/** This window's updater. */
export function getUpdaterService(): UpdaterService {
  shared ??= new UpdaterService();
  return shared;
}

/** Tests start each case with a fresh updater. */
export function resetUpdaterService(service: UpdaterService | null = null): void {
  shared = service;
}

export const checkForUpdate = (options?: { manual?: boolean }) => getUpdaterService().checkForUpdate(options);
export const installUpdate = () => getUpdaterService().installUpdate();
export const requestUpdateCheck = () => getUpdaterService().requestUpdateCheck();
export const requestUpdateRestart = () => getUpdaterService().requestUpdateRestart();
export const getUpdateState = () => getUpdaterService().getUpdateState();
export const subscribeUpdateState = (callback: (state: UpdateState) => void, options?: SubscribeOptions) =>
  getUpdaterService().subscribeUpdateState(callback, options);
export const startUpdateRelay = () => getUpdaterService().startUpdateRelay();
export const startUpdateSchedule = () => getUpdaterService().startUpdateSchedule();
