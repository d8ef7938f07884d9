// Two bridge clients on the test host that the bench script started ("main" and "mini"), the
// widget's side of a delivery, and the bare emit-and-echo floor between them.
import { Bridge } from '../src/platform/bridge';
import { createWebSocketTransport } from '../src/platform/transport';
import { EMPTY_INBOX, widgetInbox, type InboxState } from '../src/widget/inbox/widgetInbox';

const port = process.env.ZENDARO_BENCH_HOST_PORT;
const token = process.env.ZENDARO_BENCH_HOST_TOKEN;
if (!port || !token) throw new Error('the bench script starts the test host and sets its port and token');

const client = (label: string) =>
  new Bridge(createWebSocketTransport(`ws://127.0.0.1:${port}/ipc?label=${label}&token=${token}`, (url) => new WebSocket(url) as never));

export const main = client('main');
export const mini = client('mini');

// The widget's side: the inbox reducer, its reports sent back as the page's hook sends them. Each
// shown message is let go at once, so the next one finds the slot free.
let inbox: InboxState = EMPTY_INBOX;
await mini.listen('widget:message', (payload) => {
  const step = widgetInbox(inbox, { kind: 'receive', payload, now: Date.now(), busy: false });
  inbox = EMPTY_INBOX;
  for (const report of step.reports) void mini.emit(report.event, report.payload, 'main').catch(() => undefined);
});
await mini.listen('bench:ping', (payload) => void mini.emit('bench:pong', payload, 'main').catch(() => undefined));

const pongs = new Map<string, () => void>();
await main.listen('bench:pong', (payload) => {
  const id = (payload as { id: string }).id;
  pongs.get(id)?.();
  pongs.delete(id);
});
let n = 0;
/** A bare targeted emit from main to the widget and its echo back. */
export function echo(): Promise<void> {
  const id = `p${++n}`;
  const back = new Promise<void>((done) => pongs.set(id, done));
  void main.emit('bench:ping', { id }, 'mini');
  return back;
}

export function forgetEchoes(): void {
  pongs.clear();
}
