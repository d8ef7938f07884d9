// A stand-in for the native side of one window: answers invokes and shell ops, keeps a small
// window table, and delivers events to the page the way the event bus does.
import type { Transport } from '../platform/transport';
import { installBridge } from '../platform/host';
import type { Bridge } from '../platform/bridge';

type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeWindow {
  label: string;
  options: Record<string, unknown>;
  visible: boolean;
  minimized: boolean;
  maximized: boolean;
  fullscreen: boolean;
  state: Record<string, unknown>;
}

export interface SentMessage {
  kind: string;
  [key: string]: unknown;
}

export class FakeHost implements Transport {
  readonly name = 'websocket' as const;
  ready: Promise<void> = Promise.resolve();
  onMessage: ((text: string) => void) | null = null;
  onClose: ((reason: string) => void) | null = null;

  readonly sent: SentMessage[] = [];
  readonly commands = new Map<string, Handler>();
  readonly shellHandlers = new Map<string, Handler>();
  readonly windows = new Map<string, FakeWindow>();
  readonly listening = new Map<string, number>();
  /** Labels of windows destroyed and not made again: a targeted emit to one is refused. */
  readonly gone = new Set<string>();
  /** Every shell op in order, as "op label". */
  readonly ops: string[] = [];
  readonly bridge: Bridge;

  constructor(readonly label = 'main') {
    this.windows.set(label, this.makeWindow(label, {}, true));
    this.bridge = installBridge(this, label);
  }

  send(text: string): void {
    const message = JSON.parse(text) as SentMessage;
    this.sent.push(message);
    switch (message.kind) {
      case 'invoke':
        this.answer(message.id as number, () => {
          const handler = this.commands.get(message.cmd as string);
          if (!handler) throw new Error(`Command ${String(message.cmd)} not found`);
          return handler((message.args ?? {}) as Record<string, unknown>);
        });
        break;
      case 'shell':
        this.answer(message.id as number, () => this.shell(message));
        break;
      case 'listen':
        this.listening.set(message.event as string, (this.listening.get(message.event as string) ?? 0) + 1);
        break;
      case 'unlisten': {
        const left = (this.listening.get(message.event as string) ?? 0) - 1;
        if (left > 0) this.listening.set(message.event as string, left);
        else this.listening.delete(message.event as string);
        break;
      }
      case 'emit':
        if (message.target === null || message.target === this.label) {
          this.fire(message.event as string, message.payload);
        }
        // As the event bus: a window that was destroyed is not there to write to.
        if (typeof message.id === 'number') {
          const target = message.target as string | null;
          this.answer(message.id, () => {
            if (target !== null && this.gone.has(target)) throw new Error(`No window labelled ${target}`);
            return null;
          });
        }
        break;
    }
  }

  /** A native or other-window event, delivered only while the page listens to it. */
  fire(event: string, payload: unknown = null): void {
    if (!this.listening.has(event)) return;
    this.onMessage?.(JSON.stringify({ kind: 'event', event, payload }));
  }

  emitted(event?: string): SentMessage[] {
    return this.sent.filter((m) => m.kind === 'emit' && (event === undefined || m.event === event));
  }

  invoked(cmd?: string): SentMessage[] {
    return this.sent.filter((m) => m.kind === 'invoke' && (cmd === undefined || m.cmd === cmd));
  }

  /** Removes a window as a person closing it would, telling listening pages. */
  destroyWindow(label: string): void {
    this.windows.delete(label);
    this.gone.add(label);
    this.fire('window:destroyed', { label });
  }

  private makeWindow(label: string, options: Record<string, unknown>, visible: boolean): FakeWindow {
    return { label, options, visible, minimized: false, maximized: false, fullscreen: false, state: {} };
  }

  private answer(id: number, run: () => unknown): void {
    void Promise.resolve()
      .then(run)
      .then(
        (value) => this.onMessage?.(JSON.stringify({ kind: 'reply', id, ok: true, value: value ?? null })),
        (error: unknown) =>
          this.onMessage?.(
            JSON.stringify({ kind: 'reply', id, ok: false, error: error instanceof Error ? error.message : String(error) }),
          ),
      );
  }

  private shell(message: SentMessage): unknown {
    const op = message.op as string;
    const label = message.label as string | undefined;
    this.ops.push(label ? `${op} ${label}` : op);
    const custom = this.shellHandlers.get(op);
    if (custom) return custom(message);
    if (op === 'window.create') {
      if (this.windows.has(label!)) throw new Error(`A window labelled ${label} already exists`);
      const { kind: _k, id: _i, op: _o, ...options } = message;
      this.windows.set(label!, this.makeWindow(label!, options, options.visible !== false));
      this.gone.delete(label!);
      this.fire('window:created', { label });
      return null;
    }
    if (op === 'window.exists') return this.windows.has(label!);
    if (op === 'monitors') return [];
    if (op === 'cursorPosition') return { x: 0, y: 0 };
    if (op === 'url.open') return null;
    // A build whose version is the newest.
    if (op === 'updater.check') return null;
    if (op === 'app.version') return '0.4.1';
    const win = label ? this.windows.get(label) : undefined;
    if (!win) throw new Error(`No window labelled ${label}`);
    switch (op) {
      case 'window.show': win.visible = true; return null;
      case 'window.hide': win.visible = false; return null;
      case 'window.close': case 'window.destroy': this.destroyWindow(label!); return null;
      case 'window.minimize': win.minimized = true; return null;
      case 'window.unminimize': win.minimized = false; return null;
      case 'window.maximize': win.maximized = true; return null;
      case 'window.unmaximize': win.maximized = false; return null;
      case 'window.setFullscreen': win.fullscreen = Boolean(message.fullscreen); return null;
      case 'window.isVisible': return win.visible;
      case 'window.isMinimized': return win.minimized;
      case 'window.isMaximized': return win.maximized;
      case 'window.isFullscreen': return win.fullscreen;
      case 'window.monitor': return null;
      case 'window.geometry': return { x: 0, y: 0, width: 0, height: 0, scaleFactor: 1 };
      default: {
        const { kind: _k, id: _i, op: _o, label: _l, ...rest } = message;
        win.state[op] = Object.keys(rest).length === 1 ? Object.values(rest)[0] : rest;
        return null;
      }
    }
  }
}
