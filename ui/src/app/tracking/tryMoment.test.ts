// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { ManualClock, settle } from '../../test/manualClock';
import { WidgetChannel } from '../../services/widget/widgetChannel';
import type { ReminderEntry } from '../../services/reminders/rules/ruleHost';
import type { TryResult } from '../../newlook/settings/rules/moments';
import { createTryMoment, tryContext, TRY_FAILED_LOG, type TryMomentDeps, type TrySources } from './tryMoment';

// Wednesday 11 March 2026, 15:00 in the tests' zone.
const WEDNESDAY = new Date(2026, 2, 11, 15, 0, 0).getTime();

/** The widget page as main's channel meets it: what main sent, and how the widget answers. */
class FakeWidget {
  sent: Array<{ event: string; payload: Record<string, unknown> }> = [];
  handlers = new Map<string, Set<(payload: unknown) => void>>();
  /** The widget's answer to each message; null = no answer. */
  disposition: string | null = 'shown';

  emitTo = async (_label: string, event: string, payload: unknown) => {
    this.sent.push({ event, payload: payload as Record<string, unknown> });
    const message = payload as { id: string };
    const answer = this.disposition;
    if (event === 'widget:message' && answer) queueMicrotask(() => this.fire('widget:message-ack', { id: message.id, disposition: answer }));
  };

  listen = async (event: string, handler: (payload: unknown) => void) => {
    const set = this.handlers.get(event) ?? new Set();
    set.add(handler);
    this.handlers.set(event, set);
    return () => void set.delete(handler);
  };

  fire(event: string, payload: unknown) {
    for (const handler of [...(this.handlers.get(event) ?? [])]) handler(payload);
  }

  messages() {
    return this.sent.filter((s) => s.event === 'widget:message').map((s) => s.payload);
  }

  /** Main's sends in order, as "message:<id>" and "cancel:<id>". */
  order() {
    return this.sent.map((s) => (s.event === 'widget:message' ? `message:${s.payload.id}` : s.event === 'widget:message-cancel' ? `cancel:${s.payload.id}` : s.event));
  }
}

const sources = (over: Partial<TrySources> = {}): TrySources => ({
  isTracking: false,
  activeProject: null,
  projects: [
    { id: 'p1', name: 'Writing', status: 'active' },
    { id: 'p2', name: 'Old site', status: 'archived' },
    { id: 'p3', name: 'Design', status: 'active' },
  ],
  liveTotalSeconds: 5400,
  liveSessionSeconds: 0,
  liveIdleSeconds: 0,
  liveBreakSeconds: 0,
  dailyGoalHours: 6,
  activeTemplateId: null,
  firstDayOfWeek: 'monday',
  timeFormat: '12h',
  playSounds: true,
  ...over,
});

function setup(options: { shown?: boolean; enabled?: boolean; chime?: boolean; muted?: string[]; rebuild?: (channel: WidgetChannel, clock: ManualClock) => Promise<boolean> } = {}) {
  const clock = new ManualClock(WEDNESDAY);
  const widget = new FakeWidget();
  let ids = 0;
  const channel = new WidgetChannel({ clock, emitTo: widget.emitTo, listen: widget.listen, mutedMoments: () => options.muted ?? [], newId: () => `m-${++ids}` });
  if (options.shown !== false) {
    channel.setWidgetVisible(true);
    channel.recordWidgetCreated(clock.now() - 60_000);
    channel.recordWidgetBeat(clock.now() - 1000);
    // Its page beats every 5 s.
    clock.setInterval(() => channel.recordWidgetBeat(clock.now()), 5000);
  }
  const answers: TryResult[] = [];
  const log: string[] = [];
  const warnings: string[] = [];
  const played: string[] = [];
  const stamp = { last: null as number | null };
  let current = sources();
  const entries = vi.fn<TryMomentDeps['readEntries']>(async () => []);
  const rebuilds: number[] = [];
  // As the tray does: the window made anew, shown, with no beat yet.
  const rebuildAsTray = async () => {
    channel.setWidgetVisible(true);
    channel.recordWidgetCreated(clock.now());
    return true;
  };
  const deps: TryMomentDeps = {
    clock,
    channel,
    prefs: () => ({ enabled: options.enabled !== false, chime: options.chime === true }),
    rebuild: async () => {
      rebuilds.push(clock.now());
      return (options.rebuild ?? rebuildAsTray)(channel, clock);
    },
    sources: () => current,
    readEntries: entries,
    chime: { play: (tone) => void played.push(tone), stamp },
    answer: async (result) => void answers.push(result),
    log: (text) => void log.push(text),
    warn: (line) => void warnings.push(line),
  };
  const tryMoment = createTryMoment(deps);
  return {
    clock,
    widget,
    channel,
    answers,
    log,
    warnings,
    played,
    stamp,
    entries,
    rebuilds,
    deps,
    setSources: (next: TrySources) => (current = next),
    /** Runs one try to its answer on the manual clock. */
    run: async (payload: unknown, ms = 3000) => {
      const done = tryMoment(payload);
      await settle();
      await clock.advance(ms);
      await done;
    },
    /** Starts a try and lets it reach its first wait. */
    start: async (payload: unknown) => {
      const done = tryMoment(payload);
      await settle();
      return { done };
    },
  };
}

describe('"Try it" in the main window', () => {
  it('says the moment on a shown widget, muted or not, as a preview, and answers with the id', async () => {
    const t = setup({ muted: ['idle-return-offer'] });
    await t.run({ key: 'idle-return-offer', requestId: 'try-1' });
    const [message] = t.widget.messages();
    expect(message).toMatchObject({ moment: 'idle-return-offer', priority: 'idle-return', text: 'Away 6m. Keep it or drop it?', preview: true });
    expect(t.answers).toEqual([{ key: 'idle-return-offer', requestId: 'try-1', delivered: true }]);
    expect(t.rebuilds).toEqual([]);
    expect(t.log).toEqual([]);
  });

  it('ignores keys that are no moment and payloads that are no request; answers without an id when none came', async () => {
    const t = setup();
    for (const payload of [{ key: 'fireworks', requestId: 'x' }, { key: 'constructor' }, null, 'idle', { requestId: 'y' }]) await t.run(payload, 100);
    expect(t.widget.sent).toEqual([]);
    expect(t.answers).toEqual([]);
    await t.run({ key: 'goal-halfway' });
    expect(t.answers).toEqual([{ key: 'goal-halfway', delivered: true }]);
  });

  it('a widget switched off and not shown answers "switched-off" and is not rebuilt', async () => {
    const t = setup({ shown: false, enabled: false });
    await t.run({ key: 'idle', requestId: 'try-off' });
    expect(t.answers).toEqual([{ key: 'idle', requestId: 'try-off', delivered: false, reason: 'switched-off' }]);
    expect(t.log).toEqual(['try idle: not shown (the widget is switched off)']);
    expect(t.rebuilds).toEqual([]);
    expect(t.widget.sent).toEqual([]);
  });

  it('a widget not shown is rebuilt, and the message goes 400 ms after its first beat', async () => {
    const t = setup({ shown: false });
    const { done } = await t.start({ key: 'goal-reached', requestId: 'try-2' });
    await t.clock.advance(1200);
    expect(t.rebuilds).toEqual([WEDNESDAY]);
    expect(t.widget.messages()).toEqual([]);
    t.channel.recordWidgetBeat(t.clock.now());
    const beatAt = t.clock.now();
    await t.clock.advance(300);
    expect(t.widget.messages()).toEqual([]);
    await t.clock.advance(300);
    const [message] = t.widget.messages();
    expect(message).toBeDefined();
    // Seen at the next poll (at most 150 ms later), then 400 ms more.
    expect(Number(message!.deadlineAt) - 1750 - beatAt).toBeGreaterThanOrEqual(400);
    expect(Number(message!.deadlineAt) - 1750 - beatAt).toBeLessThanOrEqual(550);
    await t.clock.advance(2000);
    await done;
    expect(t.answers).toEqual([{ key: 'goal-reached', requestId: 'try-2', delivered: true }]);
  });

  it('with no beat within 8 s it still tries, and a widget that never answers gives "no-answer"', async () => {
    const t = setup({ shown: false });
    t.widget.disposition = null;
    const { done } = await t.start({ key: 'idle', requestId: 'try-3' });
    await t.clock.advance(8000);
    expect(t.widget.messages()).toEqual([]);
    await t.clock.advance(600);
    expect(t.widget.messages()).toHaveLength(1);
    await t.clock.advance(2500);
    await done;
    expect(t.answers).toEqual([{ key: 'idle', requestId: 'try-3', delivered: false, reason: 'no-answer' }]);
    expect(t.log).toEqual(['try idle: not shown (timeout)']);
    // A widget showing it late takes it down again.
    expect(t.widget.order()).toEqual(['message:m-1', 'cancel:m-1']);
  });

  it.each([
    ['dropped-busy', 'busy'],
    ['dropped-stale', 'no-answer'],
  ])('the widget answering "%s" answers "%s"', async (disposition, reason) => {
    const t = setup();
    t.widget.disposition = disposition;
    await t.run({ key: 'session-hour', requestId: 'try-4' });
    expect(t.answers).toEqual([{ key: 'session-hour', requestId: 'try-4', delivered: false, reason }]);
    expect(t.log).toEqual([`try session-hour: not shown (${disposition})`]);
  });

  it('a widget that may not show now (another screen is up) is not rebuilt and answers "hidden"', async () => {
    const t = setup({ shown: false, rebuild: async () => false });
    await t.run({ key: 'break-over', requestId: 'try-5' });
    expect(t.rebuilds).toHaveLength(1);
    expect(t.widget.sent).toEqual([]);
    expect(t.answers).toEqual([{ key: 'break-over', requestId: 'try-5', delivered: false, reason: 'hidden' }]);
    expect(t.log).toEqual(['try break-over: not shown (dropped-hidden)']);
  });

  it('a shown widget gone silent answers "hidden" without a send', async () => {
    const t = setup();
    t.clock.jump(16_000);
    await t.run({ key: 'idle', requestId: 'try-6' });
    expect(t.widget.sent).toEqual([]);
    expect(t.answers).toEqual([{ key: 'idle', requestId: 'try-6', delivered: false, reason: 'hidden' }]);
  });

  it('a failure on the way prints "[APP] Try it failed:" and answers "no-answer"', async () => {
    const t = setup();
    t.deps.sources = () => {
      throw new Error('no context');
    };
    await t.run({ key: 'idle', requestId: 'try-7' });
    expect(t.warnings).toEqual([TRY_FAILED_LOG]);
    expect(t.answers).toEqual([{ key: 'idle', requestId: 'try-7', delivered: false, reason: 'no-answer' }]);
  });

  it('cancels the previous try while it is still the widget\'s last message, not once another message came', async () => {
    const t = setup();
    await t.run({ key: 'goal-halfway', requestId: 'a' });
    await t.run({ key: 'goal-exceeded', requestId: 'b' });
    expect(t.widget.order()).toEqual(['message:m-1', 'cancel:m-1', 'message:m-2']);
    // A rule's message since: the try is no longer the widget's to take down.
    const rule = t.channel.deliverWidgetMessage({ priority: 'coach', text: 'Quiet here — still counting.', actions: [], ttlMs: 8000, moment: 'idle' });
    await t.clock.advance(10);
    await rule;
    await t.run({ key: 'break-left', requestId: 'c' });
    expect(t.widget.order().slice(3)).toEqual(['message:m-3', 'message:m-4']);
    expect(t.answers.map((a) => a.delivered)).toEqual([true, true, true]);
  });

  it('chimes a shown line that has a tone, whatever the spacing, when the Chime and the sounds are on', async () => {
    const on = setup({ chime: true });
    on.stamp.last = WEDNESDAY - 100;
    await on.run({ key: 'check-in' });
    await on.run({ key: 'goal-reached' });
    await on.run({ key: 'goal-halfway' });
    expect(on.played).toEqual(['soft', 'celebrate']);
    expect(on.stamp.last).not.toBe(WEDNESDAY - 100);

    const off = setup({ chime: false });
    await off.run({ key: 'idle' });
    const quiet = setup({ chime: true });
    quiet.setSources(sources({ playSounds: false }));
    await quiet.run({ key: 'idle' });
    const busy = setup({ chime: true });
    busy.widget.disposition = 'dropped-busy';
    await busy.run({ key: 'idle' });
    expect([off.played, quiet.played, busy.played]).toEqual([[], [], []]);
  });

  it('the week from a Sunday start: the days before from the store, today from the live total', async () => {
    const t = setup();
    t.setSources(sources({ firstDayOfWeek: 'SUNDAY', liveTotalSeconds: 1800 }));
    const entry = (date: string, productive: number, over: Partial<ReminderEntry> = {}) =>
      ({ id: date + productive, start_time: `${date}T09:00:00Z`, date_local: date, productive_time: productive, idle_time: 0, break_time: 0, duration: productive, ...over }) as ReminderEntry;
    t.entries.mockResolvedValue([
      entry('2026-03-08', 3600),
      entry('2026-03-09', 0),
      entry('2026-03-10', 1200),
      entry('2026-03-10', 600, { productive_time: 0, duration: 600 }),
      // Today's entries are in the live total already.
      entry('2026-03-11', 9999),
    ]);
    await t.run({ key: 'week' });
    expect(t.entries).toHaveBeenCalledWith('2026-03-08', '2026-03-11');
    const [message] = t.widget.messages();
    expect(message!.week).toEqual({ seconds: [3600, 0, 1800, 1800, 0, 0, 0], today: 3, letters: 'SMTWTFS' });
    expect(message!.text).toBe('2h 0m this week across 3 days.');
  });

  it('the week from Monday by default; a failed read leaves the week out', async () => {
    const t = setup();
    t.setSources(sources({ firstDayOfWeek: null, liveTotalSeconds: 0 }));
    await t.run({ key: 'week' });
    expect(t.entries).toHaveBeenCalledWith('2026-03-09', '2026-03-11');
    expect(t.widget.messages()[0]!.week).toEqual({ seconds: [0, 0, 0, 0, 0, 0, 0], today: 2, letters: 'MTWTFSS' });
    expect(t.widget.messages()[0]!.text).toBe('0m this week across 0 days.');

    t.entries.mockRejectedValue(new Error('store closed'));
    t.setSources(sources({ liveTotalSeconds: 3600 }));
    await t.run({ key: 'week' });
    const failed = t.widget.messages()[1]!;
    expect(failed.week).toBeUndefined();
    expect(failed.text).toBe('1h 0m today. Your week is on the Dashboard.');
    expect(t.answers.every((a) => a.delivered)).toBe(true);
  });
});

describe('the context of a try', () => {
  it.each([
    ['the selected project, another active one', sources({ activeProject: { id: 'p3', name: 'Design' } }), { project: 'Design', otherProject: 'Writing' }],
    ['the first active project without a selection', sources(), { project: 'Writing', otherProject: 'Design' }],
    ['none at all', sources({ projects: [] }), { project: null, otherProject: null }],
  ])('projects: %s', (_name, s, want) => {
    expect(tryContext(s, WEDNESDAY)).toMatchObject(want);
  });

  it.each([
    ['tracking: the live session', { isTracking: true, liveSessionSeconds: 4000, activeTemplateId: 'pomodoro' }, 4000],
    ['not tracking: the active template', { activeTemplateId: 'pomodoro' }, 1500],
    ['not tracking, none active: the default template', { activeTemplateId: null }, 3000],
    ['a template without work minutes: the sample', { activeTemplateId: 'custom' }, 3120],
  ])('session seconds, %s', (_name, over, want) => {
    expect(tryContext(sources(over), WEDNESDAY).sessionSeconds).toBe(want);
  });

  it('the goal, 8 hours when not positive; the active share of today; six minutes away', () => {
    expect(tryContext(sources({ dailyGoalHours: 6 }), WEDNESDAY).goalSeconds).toBe(21_600);
    expect(tryContext(sources({ dailyGoalHours: 0 }), WEDNESDAY).goalSeconds).toBe(28_800);
    const c = tryContext(sources({ liveTotalSeconds: 4000, liveIdleSeconds: 600, liveBreakSeconds: 400 }), WEDNESDAY);
    expect(c).toMatchObject({ activePercent: 75, awaySeconds: 360, todaySeconds: 4000, timeFormat: '12h', now: WEDNESDAY });
    expect(tryContext(sources({ liveTotalSeconds: 0 }), WEDNESDAY).activePercent).toBe(0);
  });
});
