// The one bridge of this window, made on first use from the page's address and globals.
import { Bridge, type EventHandler, type Unlisten } from './bridge';
import { selectTransport, viewFrom, windowLabelFrom, type HostGlobals, type PageAddress, type Transport } from './transport';

let current: Bridge | null = null;
let label: string | null = null;

function pageAddress(): PageAddress {
  return { search: window.location.search, host: window.location.host };
}

export function bridge(): Bridge {
  if (!current) {
    const globals = window as unknown as HostGlobals;
    current = new Bridge(selectTransport(pageAddress(), globals));
    label = windowLabelFrom(pageAddress(), globals);
  }
  return current;
}

/** Tests put a transport of their own (or none) under the module. */
export function installBridge(transport: Transport | null, windowLabel = 'main'): Bridge {
  current = new Bridge(transport);
  label = windowLabel;
  return current;
}

export function resetBridge(): void {
  current = null;
  label = null;
}

/** True inside the desktop program or the test host; false in a plain browser. */
export function isDesktopHost(): boolean {
  return bridge().hasHost;
}

/** True only in the test host's pages: the desktop program never carries the bridge over a WebSocket. */
export function isTestHost(): boolean {
  return bridge().transportName === 'websocket';
}

/** This window's label: "main", "dashboard" or "mini". */
export function currentLabel(): string {
  bridge();
  return label ?? viewFrom(window.location.search);
}

/** This window's view from its address ("main" when absent). */
export function currentView(): string {
  return viewFrom(window.location.search);
}

export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return bridge().invoke<T>(cmd, args);
}

/** To every window that listens, this one included. */
export function emit(event: string, payload: unknown = null): Promise<void> {
  return bridge().emit(event, payload, null);
}

export function emitTo(target: string, event: string, payload: unknown = null): Promise<void> {
  return bridge().emit(event, payload, target);
}

export function listen(event: string, handler: EventHandler): Promise<Unlisten> {
  return bridge().listen(event, handler);
}

export type { EventHandler, Unlisten };
