// How message texts reach the native side. Nothing outside this folder touches a transport.

/**
 * The object the desktop program defines on every page of its own scheme before any page script
 * runs (a document-start user script):
 *
 *   window.__ZENDARO__ = {
 *     postMessage(text) { ... },   // native: hands one message text to the script-message handler
 *     onMessage: null,             // page: set to (text) => void by this module on load
 *     label: 'dashboard',          // native, optional: the view's window label
 *     platform: 'linux',           // native, optional: wins over the user agent, which a
 *                                  // web engine may dress up as another system's
 *   };
 *
 * The native side delivers each reply and event by evaluating
 *   window.__ZENDARO__.onMessage("<the message text as a JS string literal>")
 * The page sends nothing before it has set onMessage, so nothing can arrive before it.
 */
export interface WebKitBridgeGlobal {
  postMessage(text: string): void;
  onMessage?: ((text: string) => void) | null;
  label?: string;
  platform?: string;
}

export interface Transport {
  readonly name: 'webkit' | 'websocket';
  /** Settles once messages can be sent; rejects when the connection could not be made. */
  readonly ready: Promise<void>;
  send(text: string): void;
  /** The single receiver of message texts. */
  onMessage: ((text: string) => void) | null;
  /** Called once when the connection is gone for good. */
  onClose: ((reason: string) => void) | null;
}

export function createWebKitTransport(global: WebKitBridgeGlobal): Transport {
  const transport: Transport = {
    name: 'webkit',
    ready: Promise.resolve(),
    send: (text) => global.postMessage(text),
    onMessage: null,
    onClose: null,
  };
  global.onMessage = (text: unknown) => {
    // Accept an already decoded message too, in case the native side passes an object.
    const body = typeof text === 'string' ? text : JSON.stringify(text);
    transport.onMessage?.(body);
  };
  return transport;
}

interface SocketLike {
  readyState: number;
  send(text: string): void;
  close(): void;
  onopen: ((ev: unknown) => void) | null;
  onmessage: ((ev: { data: unknown }) => void) | null;
  onclose: ((ev: unknown) => void) | null;
  onerror: ((ev: unknown) => void) | null;
}

export type SocketFactory = (url: string) => SocketLike;

export const SOCKET_CLOSED_TEXT = 'The connection to Zendaro closed';

/** Messages sent before the socket opens wait and go out in order once it does. */
export function createWebSocketTransport(url: string, open: SocketFactory): Transport {
  const queue: string[] = [];
  let socket: SocketLike | null = null;
  let closed = false;
  let resolveReady!: () => void;
  let rejectReady!: (error: Error) => void;
  const ready = new Promise<void>((resolve, reject) => {
    resolveReady = resolve;
    rejectReady = reject;
  });
  // A never-awaited rejection must not surface as an unhandled one.
  ready.catch(() => undefined);

  const transport: Transport = {
    name: 'websocket',
    ready,
    send(text) {
      if (closed) return;
      if (socket && socket.readyState === 1) socket.send(text);
      else queue.push(text);
    },
    onMessage: null,
    onClose: null,
  };

  const finish = (reason: string) => {
    if (closed) return;
    closed = true;
    queue.length = 0;
    rejectReady(new Error(reason));
    transport.onClose?.(reason);
  };

  try {
    socket = open(url);
  } catch (error) {
    queueMicrotask(() => finish(`${SOCKET_CLOSED_TEXT}: ${String(error)}`));
    return transport;
  }
  socket.onopen = () => {
    for (const text of queue.splice(0)) socket!.send(text);
    resolveReady();
  };
  socket.onmessage = (ev) => {
    if (typeof ev.data === 'string') transport.onMessage?.(ev.data);
  };
  socket.onclose = () => finish(SOCKET_CLOSED_TEXT);
  socket.onerror = () => finish(SOCKET_CLOSED_TEXT);
  return transport;
}

export interface HostGlobals {
  __ZENDARO__?: unknown;
  WebSocket?: unknown;
}

export interface PageAddress {
  search: string;
  host: string;
}

/** The window's label: the native script's when it gives one, else the page's view. */
export function windowLabelFrom(address: PageAddress, globals: HostGlobals): string {
  const bridge = globals.__ZENDARO__ as WebKitBridgeGlobal | undefined;
  if (bridge && typeof bridge.label === 'string' && bridge.label) return bridge.label;
  return viewFrom(address.search);
}

export function viewFrom(search: string): string {
  const view = new URLSearchParams(search).get('view');
  return view ? view : 'main';
}

export function webSocketUrlFrom(address: PageAddress, label: string): string | null {
  const params = new URLSearchParams(address.search);
  const token = params.get('token');
  if (params.get('host') !== 'ws' || !token) return null;
  const query = new URLSearchParams({ label, token });
  return `ws://${address.host}/ipc?${query.toString()}`;
}

/**
 * The desktop program's injected bridge wins; the test host's WebSocket is used when the address
 * asks for it; otherwise there is no host (a plain browser).
 */
export function selectTransport(address: PageAddress, globals: HostGlobals): Transport | null {
  const bridge = globals.__ZENDARO__ as WebKitBridgeGlobal | undefined;
  if (bridge && typeof bridge === 'object' && typeof bridge.postMessage === 'function') {
    return createWebKitTransport(bridge);
  }
  const url = webSocketUrlFrom(address, windowLabelFrom(address, globals));
  if (url && typeof globals.WebSocket === 'function') {
    const Socket = globals.WebSocket as new (url: string) => SocketLike;
    return createWebSocketTransport(url, (u) => new Socket(u));
  }
  return null;
}
