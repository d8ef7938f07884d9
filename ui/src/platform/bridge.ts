// Requests, replies and events over one transport. Holds every pending request and listener.
import type { NativeMessage, PageMessage, ShellOp, ShellOps } from './protocol';
import type { Transport } from './transport';

export type EventHandler = (payload: unknown) => void;
export type Unlisten = () => void;

export const NO_HOST_TEXT = 'Zendaro’s desktop host is not available in this window';

/** A command's or shell op's error text, carried as the message. */
export class BridgeError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'BridgeError';
  }
}

/** The text to show or search for markers in, whatever was thrown. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error);
  }
}

interface Pending {
  resolve: (value: unknown) => void;
  reject: (error: BridgeError) => void;
}

export class Bridge {
  private nextId = 1;
  private readonly pending = new Map<number, Pending>();
  private readonly handlers = new Map<string, Set<EventHandler>>();
  private closedReason: string | null = null;

  constructor(private readonly transport: Transport | null) {
    if (!transport) return;
    transport.onMessage = (text) => this.receive(text);
    transport.onClose = (reason) => {
      this.closedReason = reason;
      for (const request of this.pending.values()) request.reject(new BridgeError(reason));
      this.pending.clear();
    };
  }

  get hasHost(): boolean {
    return this.transport !== null;
  }

  get transportName(): Transport['name'] | null {
    return this.transport?.name ?? null;
  }

  invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    return this.request<T>((id) => ({ kind: 'invoke', id, cmd, args }));
  }

  shell<O extends ShellOp>(op: O, args: ShellOps[O]['args']): Promise<ShellOps[O]['result']> {
    return this.request((id) => ({ ...(args as Record<string, unknown>), kind: 'shell', id, op }));
  }

  /**
   * target null reaches every window that listens, this one included, and settles once sent. A
   * targeted emit settles on the host's answer: it rejects with "No window labelled <label>" when
   * no window has that label, so a sender learns at once that nobody will answer.
   */
  async emit(event: string, payload: unknown = null, target: string | null = null): Promise<void> {
    const transport = this.requireHost();
    if (target !== null) {
      await this.request<unknown>((id) => ({ kind: 'emit', id, event, target, payload }));
      return;
    }
    await transport.ready;
    this.post({ kind: 'emit', event, target, payload });
  }

  /**
   * Settles once the native side has been told; the page asks for each event name once, however
   * many handlers share it, and stops asking when the last one leaves.
   */
  async listen(event: string, handler: EventHandler): Promise<Unlisten> {
    const transport = this.requireHost();
    let set = this.handlers.get(event);
    const first = !set;
    if (!set) {
      set = new Set();
      this.handlers.set(event, set);
    }
    // Wrapped so the same function may be registered twice and removed independently.
    const entry: EventHandler = (payload) => handler(payload);
    set.add(entry);
    if (first) {
      await transport.ready;
      this.post({ kind: 'listen', event });
    }
    let active = true;
    return () => {
      if (!active) return;
      active = false;
      const current = this.handlers.get(event);
      if (!current) return;
      current.delete(entry);
      if (current.size === 0) {
        this.handlers.delete(event);
        this.post({ kind: 'unlisten', event });
      }
    };
  }

  private requireHost(): Transport {
    if (!this.transport) throw new BridgeError(NO_HOST_TEXT);
    if (this.closedReason) throw new BridgeError(this.closedReason);
    return this.transport;
  }

  private request<T>(build: (id: number) => PageMessage): Promise<T> {
    try {
      this.requireHost();
    } catch (error) {
      return Promise.reject(error);
    }
    const id = this.nextId++;
    return new Promise<T>((resolve, reject) => {
      this.pending.set(id, { resolve: resolve as (value: unknown) => void, reject });
      // The transport keeps order; a WebSocket queues until it opens.
      this.post(build(id));
    });
  }

  private post(message: PageMessage): void {
    if (!this.transport || this.closedReason) return;
    try {
      this.transport.send(JSON.stringify(message));
    } catch (error) {
      if ('id' in message && typeof message.id === 'number') {
        const request = this.pending.get(message.id);
        this.pending.delete(message.id);
        request?.reject(new BridgeError(errorText(error)));
      }
    }
  }

  private receive(text: string): void {
    let message: NativeMessage;
    try {
      message = JSON.parse(text) as NativeMessage;
    } catch {
      console.warn('[BRIDGE] Dropped a malformed message from the host');
      return;
    }
    if (!message || typeof message !== 'object') return;
    if (message.kind === 'reply') {
      const request = this.pending.get(message.id);
      if (!request) return;
      this.pending.delete(message.id);
      if (message.ok) request.resolve(message.value ?? null);
      else request.reject(new BridgeError(typeof message.error === 'string' ? message.error : errorText(message.error)));
    } else if (message.kind === 'event') {
      const set = this.handlers.get(message.event);
      if (!set) return;
      for (const handler of [...set]) {
        try {
          handler(message.payload ?? null);
        } catch (error) {
          console.error(`[BRIDGE] Listener of ${message.event} failed:`, error);
        }
      }
    }
  }
}
