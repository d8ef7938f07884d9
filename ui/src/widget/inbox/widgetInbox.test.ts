// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { EMPTY_INBOX, readInboxMessage, widgetInbox, type InboxInput, type InboxReport, type InboxState } from './widgetInbox';

const T0 = 1_000_000;

const message = (id: string, priority: string, over: Record<string, unknown> = {}) => ({
  id,
  priority,
  text: `${priority} says hi`,
  actions: [],
  ttlMs: 8000,
  moment: null,
  deadlineAt: T0 + 1750,
  ...over,
});

/** Runs inputs in order; answers the last state and every report on the way. */
function run(inputs: InboxInput[], state: InboxState = EMPTY_INBOX) {
  const reports: InboxReport[] = [];
  for (const input of inputs) {
    const step = widgetInbox(state, input);
    state = step.state;
    reports.push(...step.reports);
  }
  return { state, reports };
}

const receive = (payload: unknown, now = T0, busy = false): InboxInput => ({ kind: 'receive', payload, now, busy });
const ack = (id: string, disposition: string) => ({ event: 'widget:message-ack', payload: { id, disposition } });

describe('accepting a message', () => {
  it.each([
    ['arrives in time: shown', [receive(message('a', 'coach'))], [ack('a', 'shown')], 'a'],
    ['arrives after its deadline: stale, never shown', [receive(message('a', 'coach'), T0 + 1751)], [ack('a', 'dropped-stale')], null],
    ['at the deadline itself: still in time', [receive(message('a', 'coach'), T0 + 1750)], [ack('a', 'shown')], 'a'],
    ['while the widget is busy', [receive(message('a', 'idle-return'), T0, true)], [ack('a', 'dropped-busy')], null],
    [
      'a coach message (5) while a suggestion (4) shows is busy',
      [receive(message('s', 'app-suggest')), receive(message('c', 'coach'))],
      [ack('s', 'shown'), ack('c', 'dropped-busy')],
      's',
    ],
    [
      'the same rank does not replace',
      [receive(message('s1', 'app-suggest')), receive(message('s2', 'app-suggest'))],
      [ack('s1', 'shown'), ack('s2', 'dropped-busy')],
      's1',
    ],
    [
      'an idle-return offer (1) replaces the suggestion silently',
      [receive(message('s', 'app-suggest')), receive(message('i', 'idle-return'))],
      [ack('s', 'shown'), ack('i', 'shown')],
      'i',
    ],
    ['not an object', [receive('widget:message'), receive(null), receive([1, 2])], [], null],
    ['without a text id', [receive({ ...message('a', 'coach'), id: 7 }), receive({ ...message('a', 'coach'), id: '' })], [], null],
  ])('%s', (_name, inputs, reports, showing) => {
    const out = run(inputs as InboxInput[]);
    expect(out.reports).toEqual(reports);
    expect(out.state.showing?.message.id ?? null).toBe(showing);
  });

  it('reads a message defensively: actions, lifetime, text', () => {
    expect(
      readInboxMessage({
        id: 'x',
        priority: 'check-in',
        text: '<b>hi</b>',
        actions: [{ id: 'a', label: 'A', tone: 'primary' }, { id: 3, label: 'B' }, 'c', { id: 'd', label: 'D', tone: 'loud' }],
        ttlMs: -1,
      }),
    ).toEqual({
      id: 'x',
      priority: 'check-in',
      text: '<b>hi</b>',
      actions: [{ id: 'a', label: 'A', tone: 'primary' }, { id: 'd', label: 'D' }],
      ttlMs: 120_000,
      moment: null,
      deadlineAt: null,
    });
    expect(readInboxMessage({ id: 'x', priority: 'autostart', actions: 'Keep', ttlMs: Number.NaN })).toMatchObject({ actions: [], ttlMs: 8000, text: '' });
    expect(readInboxMessage({ id: 'x', priority: 'idle-return', ttlMs: 0 })).toMatchObject({ ttlMs: 0 });
    expect(readInboxMessage({ id: 'x', priority: 'shout', ttlMs: '5' })).toMatchObject({ priority: 'coach', ttlMs: 8000 });
  });
});

describe('a showing message', () => {
  const shown = run([receive(message('a', 'check-in', { actions: [{ id: 'go', label: 'Go' }], ttlMs: 10_000 }))]).state;

  it('expires on the tick its lifetime is used up, and says so', () => {
    expect(run([{ kind: 'tick', now: T0 + 9_999 }], shown).reports).toEqual([]);
    const out = run([{ kind: 'tick', now: T0 + 10_000 }], shown);
    expect(out.state.showing).toBeNull();
    expect(out.reports).toEqual([{ event: 'widget:message-expired', payload: { id: 'a' } }]);
  });

  it('held for a minute, it stays; after the hold the rest of its lifetime runs on', () => {
    const held = run([{ kind: 'tick', now: T0 + 4_000 }, { kind: 'hold', on: true, now: T0 + 4_000 }, { kind: 'hold', on: true, now: T0 + 30_000 }], shown);
    const during = run([{ kind: 'tick', now: T0 + 64_000 }], held.state);
    expect(during.reports).toEqual([]);
    expect(during.state.showing?.heldAt).toBe(T0 + 4_000);
    const released = run([{ kind: 'hold', on: false, now: T0 + 64_000 }], held.state).state;
    expect(released.showing).toMatchObject({ shownAt: T0 + 60_000, heldAt: null, receivedAt: T0 });
    expect(run([{ kind: 'tick', now: T0 + 69_999 }], released).reports).toEqual([]);
    expect(run([{ kind: 'tick', now: T0 + 70_000 }], released).reports).toEqual([{ event: 'widget:message-expired', payload: { id: 'a' } }]);
  });

  it.each([
    ['a cancel of its id clears it and sends nothing', { kind: 'cancel', payload: { id: 'a' } }, null, []],
    ['a cancel of another id leaves it', { kind: 'cancel', payload: { id: 'b' } }, 'a', []],
    ['a cancel without an id leaves it', { kind: 'cancel', payload: 'a' }, 'a', []],
    [
      'an answer reports the action and clears it',
      { kind: 'action', actionId: 'go' },
      null,
      [{ event: 'widget:action', payload: { messageId: 'a', actionId: 'go', source: 'widget' } }],
    ],
    ['"Dismiss" reports it expired', { kind: 'dismiss' }, null, [{ event: 'widget:message-expired', payload: { id: 'a' } }]],
  ])('%s', (_name, input, showing, reports) => {
    const out = run([input as InboxInput], shown);
    expect(out.state.showing?.message.id ?? null).toBe(showing);
    expect(out.reports).toEqual(reports);
  });

  it('with nothing showing, answers, dismisses and ticks do nothing', () => {
    expect(run([{ kind: 'action', actionId: 'go' }, { kind: 'dismiss' }, { kind: 'tick', now: T0 }, { kind: 'hold', on: true, now: T0 }])).toEqual({
      state: EMPTY_INBOX,
      reports: [],
    });
  });
});
