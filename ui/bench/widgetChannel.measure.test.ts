// Main's widget channel over the test host: a delivery to the widget until its "shown" ack, against
// a bare targeted emit and its echo between the same two bridge clients ("main" and "mini"), and a
// delivery to a window that is not there, timed in turn. The test host is started by
// bench/widget-channel.sh.
import { afterAll, test } from 'vitest';
import { systemClock } from '../src/services/tracking/clock';
import { WidgetChannel, type WidgetMessage } from '../src/services/widget/widgetChannel';
import { echo, forgetEchoes, main } from './hostPages';
import { timeInTurn } from './inTurn';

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

// Both listeners of the routing and the first ack subscription are in place before timing.
await channel.deliverWidgetMessage(message);
await echo();

afterAll(forgetEchoes);

test('main to widget over the test host', async () => {
  await timeInTurn([
    ['delivery until "shown"', async () => {
      const delivery = await channel.deliverWidgetMessage(message);
      if (!delivery.delivered) throw new Error(`not shown: ${JSON.stringify(delivery)}`);
    }],
    ['bare emit and echo', echo],
    ['delivery to a missing window', async () => {
      const delivery = await nowhere.deliverWidgetMessage(message);
      if (delivery.delivered || delivery.ack) throw new Error(`answered: ${JSON.stringify(delivery)}`);
    }],
  ]);
});
