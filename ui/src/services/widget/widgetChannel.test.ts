// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { ManualClock, settle } from '../../test/manualClock';
import {
  WidgetChannel,
  momentForRule,
  widgetDefaultTtlMs,
  widgetMomentIds,
  widgetPriorityRank,
  type WidgetMessage,
  type WidgetReport,
} from './widgetChannel';

/** The other windows as the channel sees them: what main sent, and what the widget answers. */
class FakeEvents {
  sent: Array<{ label: string; event: string; payload: Record<string, unknown> }> = [];
  handlers = new Map<string, Set<(payload: unknown) => void>>();
  /** Labels with no window: a send there is refused, as the bridge does. */
  missing = new Set<string>();
  failListen = new Set<string>();
  /** Called with each "widget:message" as it is sent. */
  onMessage: ((message: Record<string, unknown>) => void) | null = null;

  emitTo = async (label: string, event: string, payload: unknown) => {
    if (this.missing.has(label)) throw new Error(`No window labelled ${label}`);
    this.sent.push({ label, event, payload: payload as Record<string, unknown> });
    if (event === 'widget:message') this.onMessage?.(payload as Record<string, unknown>);
  };

  listen = async (event: string, handler: (payload: unknown) => void) => {
    if (this.failListen.has(event)) throw new Error('listen failed');
    const set = this.handlers.get(event) ?? new Set();
    set.add(handler);
    this.handlers.set(event, set);
    return () => void set.delete(handler);
  };

  fire(event: string, payload: unknown) {
    for (const handler of [...(this.handlers.get(event) ?? [])]) handler(payload);
  }

  events(event: string) {
    return this.sent.filter((s) => s.event === event).map((s) => s.payload);
  }
}

const notice = (over: Partial<WidgetMessage> = {}): WidgetMessage => ({
  priority: 'autostart',
  moment: 'autostart-lit',
  text: 'Lit on Writing.',
  actions: [],
  ttlMs: 8000,
  ...over,
});

function setup(muted: string[] = []) {
  const clock = new ManualClock();
  const events = new FakeEvents();
  let ids = 0;
  const channel = new WidgetChannel({
    clock,
    emitTo: events.emitTo,
    listen: events.listen,
    mutedMoments: () => muted,
    newId: () => `id-${++ids}`,
  });
  channel.setWidgetVisible(true);
  channel.recordWidgetCreated(clock.now());
  /** The widget answers each message at once. */
  const answer = (disposition: string | null) => {
    events.onMessage = (message) => {
      if (disposition) queueMicrotask(() => events.fire('widget:message-ack', { id: message.id, disposition }));
    };
  };
  return { clock, events, channel, answer };
}

describe('the widget channel', () => {
  it('drops a muted moment or an unavailable widget locally as "dropped-hidden"; ignoreMute sends', async () => {
    const { channel, events, answer } = setup(['autostart-lit']);
    answer('shown');
    await expect(channel.deliverWidgetMessage(notice({ id: 'm1' }))).resolves.toEqual({
      delivered: false,
      ack: { id: 'm1', disposition: 'dropped-hidden' },
      id: 'm1',
    });
    expect(events.sent).toEqual([]);
    expect(channel.lastWidgetMessageId()).toBeNull();

    const preview = await channel.deliverWidgetMessage(notice({ id: 'm2', preview: true }), {}, { ignoreMute: true });
    expect(preview).toMatchObject({ delivered: true, ack: { id: 'm2', disposition: 'shown' } });
    expect(channel.lastWidgetMessageId()).toBe('m2');

    channel.setWidgetVisible(false);
    const hidden = await channel.deliverWidgetMessage(notice({ moment: 'session-hour' }));
    expect(hidden).toEqual({ delivered: false, ack: { id: 'id-1', disposition: 'dropped-hidden' }, id: 'id-1' });
    expect(events.events('widget:message')).toHaveLength(1);
  });

  it.each([
    ['19 s after creation, no beat', 19_000, null, true],
    ['21 s after creation, no beat', 21_000, null, false],
    ['14 s after a beat', 30_000, 16_000, true],
    ['16 s after a beat', 32_000, 16_000, false],
  ])('is available %s: %s', (_name, at, beatAt, available) => {
    const { channel, clock } = setup();
    const created = clock.now();
    if (beatAt !== null) channel.recordWidgetBeat(created + beatAt);
    expect(channel.isWidgetAvailable(created + at)).toBe(available);
  });

  it('counts a widget silent by the upkeep\'s limits, and never while hidden', () => {
    const { channel, clock } = setup();
    const created = clock.now();
    expect(channel.isWidgetSilent(created + 20_000)).toBe(false);
    expect(channel.isWidgetSilent(created + 20_001)).toBe(true);
    channel.recordWidgetBeat(created + 20_500);
    expect(channel.isWidgetSilent(created + 40_500)).toBe(false);
    expect(channel.isWidgetSilent(created + 40_501)).toBe(true);
    channel.setWidgetVisible(false);
    expect(channel.isWidgetSilent(created + 90_000)).toBe(false);
    // Found open by a freshly loaded main: no creation time, so no silence before a first beat.
    const fresh = setup().channel;
    fresh.recordWidgetCreated(0);
    expect(fresh.isWidgetSilent(created + 900_000)).toBe(false);
  });

  it('stamps deadlineAt 1750 ms after the send, ignores acks of other ids and one after 2000 ms, then cancels', async () => {
    const { channel, events, clock } = setup();
    const sentAt = clock.now();
    const delivery = channel.deliverWidgetMessage(notice({ id: 'm1' }), { onAction: () => undefined });
    await settle();
    expect(events.events('widget:message')).toEqual([{ ...notice(), id: 'm1', deadlineAt: sentAt + 1750 }]);
    events.fire('widget:message-ack', { id: 'other', disposition: 'shown' });
    events.fire('widget:message-ack', { disposition: 'shown' });
    await clock.advance(1999);
    expect(events.events('widget:message-cancel')).toEqual([]);
    await clock.advance(1);
    await expect(delivery).resolves.toEqual({ delivered: false, ack: null, id: 'm1' });
    expect(events.events('widget:message-cancel')).toEqual([{ id: 'm1' }]);
    expect(channel.lastWidgetMessageId()).toBeNull();
    expect(events.handlers.get('widget:message-ack')?.size).toBe(1);
    // Late "shown": nobody listens any more, and the handlers are gone.
    events.fire('widget:message-ack', { id: 'm1', disposition: 'shown' });
    const reports: WidgetReport[] = [];
    channel.setWidgetFallbackListener((r) => reports.push(r));
    events.fire('widget:action', { messageId: 'm1', actionId: 'x', source: 'widget' });
    expect(reports).toEqual([{ kind: 'action', messageId: 'm1', actionId: 'x' }]);
  });

  it.each([
    ['"dropped-busy"', { disposition: 'dropped-busy' }, { delivered: false, ack: { id: 'm1', disposition: 'dropped-busy' } }, false],
    ['"dropped-stale"', { disposition: 'dropped-stale' }, { delivered: false, ack: { id: 'm1', disposition: 'dropped-stale' } }, false],
    ['an unknown disposition counts as no answer', { disposition: 'maybe' }, { delivered: false, ack: null }, true],
  ])('answers a widget that says %s without waiting', async (_name, ack, expected, cancelled) => {
    const { channel, events, clock } = setup();
    events.onMessage = (message) => queueMicrotask(() => events.fire('widget:message-ack', { id: message.id, ...ack }));
    const result = await channel.deliverWidgetMessage(notice({ id: 'm1' }), { onAction: () => undefined });
    expect(result).toMatchObject(expected);
    expect(clock.pendingTimers()).toBe(0);
    expect(events.events('widget:message-cancel')).toEqual(cancelled ? [{ id: 'm1' }] : []);
    expect(channel.lastWidgetMessageId()).toBeNull();
  });

  it('ends the wait at once when the widget window is missing, then cancels', async () => {
    const { channel, events, clock } = setup();
    events.missing.add('mini');
    const before = clock.now();
    const result = await channel.deliverWidgetMessage(notice({ id: 'm1' }));
    expect(result).toEqual({ delivered: false, ack: null, id: 'm1' });
    expect(clock.now()).toBe(before);
    expect(clock.pendingTimers()).toBe(0);
    // The cancel is tried too; it fails the same way and is ignored.
    expect(events.sent).toEqual([]);
  });

  it('sends nothing when the ack cannot be subscribed, cancels, and subscribes again on the next delivery', async () => {
    const { channel, events, answer } = setup();
    answer('shown');
    events.failListen.add('widget:message-ack');
    await expect(channel.deliverWidgetMessage(notice({ id: 'm1' }))).resolves.toEqual({ delivered: false, ack: null, id: 'm1' });
    expect(events.events('widget:message')).toEqual([]);
    expect(events.events('widget:message-cancel')).toEqual([{ id: 'm1' }]);
    events.failListen.clear();
    await expect(channel.deliverWidgetMessage(notice({ id: 'm2' }))).resolves.toMatchObject({ delivered: true });
  });

  it('keeps overlapping deliveries apart: each answer reaches its own', async () => {
    const { channel, events, clock } = setup();
    const first = channel.deliverWidgetMessage(notice({ id: 'a' }));
    const second = channel.deliverWidgetMessage(notice({ id: 'b', priority: 'idle-return' }));
    await settle();
    events.fire('widget:message-ack', { id: 'b', disposition: 'shown' });
    events.fire('widget:message-ack', { id: 'a', disposition: 'dropped-busy' });
    await expect(second).resolves.toMatchObject({ delivered: true, ack: { id: 'b', disposition: 'shown' } });
    await expect(first).resolves.toMatchObject({ delivered: false, ack: { id: 'a', disposition: 'dropped-busy' } });
    expect(clock.pendingTimers()).toBe(0);
    expect(channel.lastWidgetMessageId()).toBe('b');
  });

  it('routes an action or an expiry to the sender once, and later reports to the fallback', async () => {
    const { channel, events, answer } = setup();
    answer('shown');
    const seen: string[] = [];
    const first = await channel.deliverWidgetMessage(notice({ id: 'a' }), {
      onAction: (action) => seen.push(`a action ${action}`),
      onExpire: () => seen.push('a expire'),
    });
    await channel.deliverWidgetMessage(notice({ id: 'b' }), { onExpire: () => seen.push('b expire') });
    expect(first.delivered).toBe(true);
    expect(channel.lastWidgetMessageId()).toBe('b');
    const reports: WidgetReport[] = [];
    const stop = channel.setWidgetFallbackListener((r) => reports.push(r));

    events.fire('widget:message-expired', { id: 'b' });
    expect(channel.lastWidgetMessageId()).toBeNull();
    events.fire('widget:action', { messageId: 'a', actionId: 'idle-keep', source: 'widget' });
    events.fire('widget:action', { messageId: 'a', actionId: 'idle-discard', source: 'widget' });
    events.fire('widget:message-expired', { id: 'b' });
    events.fire('widget:action', { actionId: 'no-id' });
    events.fire('widget:message-expired', 'nonsense');
    expect(seen).toEqual(['b expire', 'a action idle-keep']);
    expect(reports).toEqual([
      { kind: 'action', messageId: 'a', actionId: 'idle-discard' },
      { kind: 'expire', messageId: 'b' },
    ]);

    // Another listener took over: the old unregister leaves it in place.
    const later: WidgetReport[] = [];
    channel.setWidgetFallbackListener((r) => later.push(r));
    stop();
    events.fire('widget:message-expired', { id: 'gone' });
    expect(later).toEqual([{ kind: 'expire', messageId: 'gone' }]);
  });

  it('withdraws a message on cancel: the widget is told, and its later reports go to the fallback', async () => {
    const { channel, events, answer } = setup();
    answer('shown');
    const seen: string[] = [];
    await channel.deliverWidgetMessage(notice({ id: 'a' }), { onExpire: () => seen.push('expire') });
    channel.cancelWidgetMessage('a');
    expect(events.events('widget:message-cancel')).toEqual([{ id: 'a' }]);
    expect(channel.lastWidgetMessageId()).toBeNull();
    events.fire('widget:message-expired', { id: 'a' });
    expect(seen).toEqual([]);
  });

  it('subscribes the routing again on the next use when it failed', async () => {
    const { channel, events, answer } = setup();
    answer('shown');
    events.failListen.add('widget:message-expired');
    channel.setWidgetFallbackListener(() => undefined);
    await settle();
    expect(events.handlers.get('widget:action')?.size ?? 0).toBe(0);
    events.failListen.clear();
    const seen: string[] = [];
    await channel.deliverWidgetMessage(notice({ id: 'a' }), { onExpire: () => seen.push('expire') });
    await settle();
    events.fire('widget:message-expired', { id: 'a' });
    expect(seen).toEqual(['expire']);
    expect(events.handlers.get('widget:action')?.size).toBe(1);
  });
});

describe('the protocol vocabulary', () => {
  it('ranks the priorities with their default lifetimes', () => {
    expect(Object.entries(widgetPriorityRank).sort((a, b) => a[1] - b[1]).map(([p]) => `${p} ${widgetDefaultTtlMs[p as keyof typeof widgetDefaultTtlMs]}`)).toEqual([
      'idle-return 300000',
      'check-in 120000',
      'autostart 8000',
      'app-suggest 45000',
      'coach 8000',
    ]);
    expect(widgetMomentIds).toHaveLength(24);
    expect(new Set(widgetMomentIds).size).toBe(24);
  });

  it.each([
    ['idle-extended-30', 'idle'],
    ['project-checkin', 'check-in'],
    ['goal-achieved', 'goal-reached'],
    ['coach-break-left', 'break-left'],
    ['break-interval', null],
    ['constructor', null],
    ['__proto__', null],
  ])('momentForRule(%s) is %s', (rule, moment) => {
    expect(momentForRule(rule)).toBe(moment);
  });
});
