// @vitest-environment node
// Main's widget channel over the test host: a delivery to the widget until its "shown" ack, against
// a bare targeted emit and its echo between the same two bridge clients ("main" and "mini"), and a
// delivery to a window that is not there. The test host is started by bench/widget-channel.sh.
import { afterAll, bench, describe } from 'vitest';
import { Bridge } from '../src/platform/bridge';
import { createWebSocketTransport } from '../src/platform/transport';
import { systemClock } from '../src/services/tracking/clock';
import { WidgetChannel, type WidgetMessage } from '../src/services/widget/widgetChannel';
import { EMPTY_INBOX, widgetInbox, type InboxState } from '../src/widget/inbox/widgetInbox';

const port = process.env.ZENDARO_BENCH_HOST_PORT;
const token = process.env.ZENDARO_BENCH_HOST_TOKEN;
if (!port || !token) throw new Error('bench/widget-channel.sh starts the test host and sets its port and token');

const client = (label: string) =>
  new Bridge(createWebSocketTransport(`ws://127.0.0.1:${port}/ipc?label=${label}&token=${token}`, (url) => new WebSocket(url) as never));

const main = client('main');
const mini = client('mini');

// The widget's side: the inbox reducer, its reports sent back as the page's hook sends them. Each
// shown message is let go at once, so the next one finds the slot free.
let inbox: InboxState = EMPTY_INBOX;
await mini.listen('widget:message', (payload) => {
  const step = widgetInbox(inbox, { kind: 'receive', payload, now: Date.now(), busy: false });
  inbox = EMPTY_INBOX;
  for (const report of step.reports) void mini.emit(report.event, report.payload, 'main').catch(() => undefined);
});
await mini.listen('bench:ping', (payload) => void mini.emit('bench:pong', payload, 'main').catch(() => undefined));

const deps = {
  clock: systemClock,
  listen: (event: string, handler: (payload: unknown) => void) => main.listen(event, handler),
  mutedMoments: () => [],
};
const channel = new WidgetChannel({ ...deps, emitTo: (label, event, payload) => main.emit(event, payload, label) });
// The same channel pointed at a label no page has: its send is refused at once.
const nowhere = new WidgetChannel({ ...deps, emitTo: (_label, event, payload) => main.emit(event, payload, 'nowhere') });
for (const c of [channel, nowhere]) {
  c.setWidgetVisible(true);
  c.recordWidgetCreated(0);
}

const message: WidgetMessage = { priority: 'coach', moment: 'session-hour', text: 'An hour in.', actions: [], ttlMs: 8000 };

let pongs = new Map<string, () => void>();
await main.listen('bench:pong', (payload) => {
  const id = (payload as { id: string }).id;
  pongs.get(id)?.();
  pongs.delete(id);
});
let n = 0;
function echo(): Promise<void> {
  const id = `p${++n}`;
  const back = new Promise<void>((done) => pongs.set(id, done));
  void main.emit('bench:ping', { id }, 'mini');
  return back;
}

// Both listeners of the routing and the first ack subscription are in place before timing.
await channel.deliverWidgetMessage(message);
await echo();

afterAll(() => {
  pongs = new Map();
});

const OPTIONS = { iterations: 200, time: 0, warmupIterations: 20, warmupTime: 0 };

describe('main to widget over the test host', () => {
  bench('delivery until "shown"', async () => {
    const delivery = await channel.deliverWidgetMessage(message);
    if (!delivery.delivered) throw new Error(`not shown: ${JSON.stringify(delivery)}`);
  }, OPTIONS);
  bench('bare emit and echo', echo, OPTIONS);
  bench('delivery to a missing window', async () => {
    const delivery = await nowhere.deliverWidgetMessage(message);
    if (delivery.delivered || delivery.ack) throw new Error(`answered: ${JSON.stringify(delivery)}`);
  }, { ...OPTIONS, iterations: 50 });
});
