// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { ManualClock, settle } from '../../test/manualClock';
import { createMomentRotation } from '../coach/momentRotation';
import type { WidgetDelivery, WidgetMessage } from '../widget/widgetChannel';
import { coachActionGuard } from './coachActionGuard';
import { isUserPresent } from './presence';
import { appStartedAt, DAILY_SUMMARY_KEY, parseDayKey, readLedger, readTrackingChange, reminderKey, WEEKLY_REPORT_KEY } from './reminderStorage';
import type { ReminderEntry, ReminderInputs, ReminderProfile } from './rules/ruleHost';
import { createRuleSender } from './sendRuleNotification';
import { SmartReminders } from './smartReminders';
import { MemoryStorage } from '../../test/memoryStorage';

const at = (y: number, mo: number, d: number, h: number, mi = 0, s = 0) => new Date(y, mo - 1, d, h, mi, s).getTime();
// Tuesday.
const DAY = '2026-03-10';

interface Options {
  now?: number;
  profile?: Partial<ReminderProfile>;
  widget?: 'shown' | 'dropped-busy' | 'timeout';
  widgetAvailable?: boolean;
  inFront?: boolean;
  lastActivity?: number;
  entries?: ReminderEntry[] | Error;
  storage?: MemoryStorage;
  session?: MemoryStorage;
}

function setup(options: Options = {}) {
  const clock = new ManualClock(options.now ?? at(2026, 3, 10, 9, 0));
  const lines: string[] = [];
  const posted: Array<{ title: string; message: string }> = [];
  const delivered: WidgetMessage[] = [];
  const dispatched: Array<{ type: string; extra?: Record<string, unknown> }> = [];
  const breaks: Array<[string | null, string | null]> = [];
  const starts: Array<string | null> = [];
  const tracked: Array<Record<string, unknown>> = [];
  const state = { inFront: options.inFront ?? false, widgetAvailable: options.widgetAvailable ?? true, lastActivity: options.lastActivity ?? 0, focusTakes: false };
  const storage = options.storage ?? new MemoryStorage();
  const session = options.session ?? new MemoryStorage();
  const profile: ReminderProfile = { id: 'p1', ...options.profile };
  const sender = createRuleSender({
    now: () => clock.now(),
    profile: () => profile,
    inDesktopShell: () => true,
    popupInFront: () => state.inFront,
    facts: () => ({ isTracking: inputs.isTracking, totalsDate: inputs.totalsDay }),
    widget: {
      async deliver(message): Promise<WidgetDelivery> {
        delivered.push(message);
        const answer = options.widget ?? 'shown';
        if (answer === 'timeout' || !state.widgetAvailable) return { delivered: false, ack: null, id: message.id! };
        return { delivered: answer === 'shown', ack: { id: message.id!, disposition: answer }, id: message.id! };
      },
    },
    notifications: {
      async showFromTemplate(template) {
        posted.push({ title: template.title, message: template.message });
        return { success: true, notificationId: `n-${posted.length}`, error: null };
      },
      logDecision: () => undefined,
    },
    log: (line) => lines.push(line),
  });
  let inputs: ReminderInputs = {
    main: true,
    inDesktopShell: true,
    ready: true,
    profile,
    isTracking: false,
    activityStatus: 'active',
    idleAnchorTime: clock.now(),
    lastActivityTime: clock.now(),
    idleThresholdSeconds: 120,
    entryId: null,
    onBreak: false,
    activeProject: { id: 'proj-1', name: 'Website' },
    activeTemplateId: null,
    sessionSeconds: 0,
    todaySeconds: 0,
    productiveSeconds: 0,
    totalsDay: DAY,
    goalSeconds: 8 * 3600,
    focus: null,
  };
  const engine = new SmartReminders({
    clock,
    sender,
    rotation: createMomentRotation(),
    storage,
    session,
    popupInFront: () => state.inFront,
    widgetAvailable: () => state.widgetAvailable,
    momentAllowed: () => true,
    cancelWidget: () => undefined,
    readLastActivity: async () => state.lastActivity,
    readEntries: async () => {
      if (options.entries instanceof Error) throw options.entries;
      return options.entries ?? [];
    },
    dispatchFocusAction: (type, extra) => {
      dispatched.push({ type, extra });
      return state.focusTakes;
    },
    startBreak: async (projectId, templateId) => breaks.push([projectId, templateId]),
    requestStart: async (projectId) => void starts.push(projectId),
    track: (p) => tracked.push(p),
    events: null,
  });
  const set = async (change: Partial<ReminderInputs>) => {
    inputs = { ...inputs, ...change };
    engine.update(inputs);
    await settle();
  };
  const outcomes = (rule?: string) =>
    lines.map((l) => l.replace('[NOTIFICATION_RULE] rule:', '')).filter((l) => !rule || l.startsWith(`${rule}:`));
  return { clock, engine, set, lines, outcomes, posted, delivered, dispatched, breaks, starts, tracked, state, storage, session, profile };
}

describe('idle rules', () => {
  it('sends max(threshold, seconds since the anchor) when the status turns idle', async () => {
    const t = setup({ profile: { widget_coach_enabled: false } });
    await t.set({ isTracking: true, entryId: 'e1' });
    await t.set({ activityStatus: 'idle', idleAnchorTime: t.clock.now() - 60_000 });
    expect(t.posted.at(-1)).toEqual({ title: 'Still there?', message: 'No activity for 2 minutes.' });
    await t.set({ activityStatus: 'active' });
    await t.clock.advance(600_000);
    await t.set({ activityStatus: 'idle', idleAnchorTime: t.clock.now() - 200_000 });
    expect(t.posted.at(-1)?.message).toBe('No activity for 3 minutes.');
    expect(t.outcomes('idle-threshold')).toEqual(['idle-threshold:delivered', 'idle-threshold:delivered']);
  });

  it('puts the idle line on the widget while the candle may speak, and its Break starts a break', async () => {
    const t = setup();
    await t.set({ isTracking: true, entryId: 'e1' });
    await t.set({ activityStatus: 'idle', idleAnchorTime: t.clock.now() - 130_000 });
    expect(t.delivered[0]).toMatchObject({ text: 'Quiet here — still counting.', moment: 'idle', ttlMs: 8000, actions: [{ id: 'idle-start-break', label: 'Break' }] });
    expect(t.outcomes()).toEqual(['idle-threshold:widget-delivered']);
  });

  it('sends the 15 and 30 minute messages once each; both first seen at once: the second is throttled', async () => {
    const t = setup({ profile: { widget_coach_enabled: false } });
    await t.set({ isTracking: true, entryId: 'e1' });
    const anchor = t.clock.now();
    await t.set({ activityStatus: 'idle', idleAnchorTime: anchor });
    await t.clock.advance(15 * 60_000);
    await t.clock.advance(15 * 60_000);
    await t.clock.advance(5 * 60_000);
    expect(t.outcomes().filter((o) => o.startsWith('idle-extended'))).toEqual(['idle-extended-15:delivered', 'idle-extended-30:delivered']);

    // After a sleep both marks are past at the first check.
    const s = setup({ profile: { widget_coach_enabled: false } });
    await s.set({ isTracking: true, entryId: 'e1' });
    await s.set({ activityStatus: 'away', idleAnchorTime: s.clock.now() - 40 * 60_000 });
    await s.clock.advance(10 * 60_000);
    expect(s.outcomes().filter((o) => o.startsWith('idle-extended'))).toEqual(['idle-extended-15:delivered', 'idle-extended-30:throttled']);
  });

  it('holds a second interruptive rule within 90 s of a delivery', async () => {
    const t = setup();
    await t.set({ isTracking: true, entryId: 'e1' });
    await t.set({ activityStatus: 'idle', idleAnchorTime: t.clock.now() - 120_000 });
    await t.clock.advance(60_000);
    t.engine.onFocusLifecycle({ type: 'break-complete', templateId: 't', blockNumber: 1, totalSessionSeconds: 600 });
    await settle();
    expect(t.outcomes()).toEqual(['idle-threshold:widget-delivered', 'break-ending:cooldown']);
  });
});

describe('session rules', () => {
  it('reminds of a break every 50 minutes of session, from 50 again for a new entry', async () => {
    const t = setup({ profile: { break_reminder_enabled: true } });
    const minutes: string[] = [];
    for (const [entryId, seconds] of [['e1', 2999], ['e1', 3000], ['e1', 4000], ['e1', 6000], ['e1', 9000], ['e2', 600], ['e2', 3000]] as const) {
      await t.set({ isTracking: true, entryId, sessionSeconds: seconds });
      await t.clock.advance(61_000);
    }
    for (const p of t.posted) minutes.push(p.message);
    expect(minutes).toEqual([
      '50 minutes in this session. A short reset helps.',
      '100 minutes in this session. A short reset helps.',
      '150 minutes in this session. A short reset helps.',
      '50 minutes in this session. A short reset helps.',
    ]);
  });

  it('marks halfway at 4 h, reached at 8 h and exceeded at 10 h with 25 %', async () => {
    const t = setup({ profile: { goal_milestone_notifications_enabled: true, widget_coach_enabled: false } });
    for (const hours of [3.9, 4, 5, 8, 9, 10, 11]) await t.set({ isTracking: true, entryId: 'e1', todaySeconds: hours * 3600 });
    expect(t.posted.map((p) => p.title)).toEqual(['Halfway there', 'Daily goal reached', 'Past your goal']);
    expect(t.posted[2]?.message).toBe("25% over today's goal. Leave some for tomorrow.");
    // A new day starts them afresh.
    await t.set({ totalsDay: '2026-03-11', todaySeconds: 4 * 3600 });
    expect(t.outcomes('goal-halfway')).toHaveLength(2);
  });

  it('does not retry a skipped milestone that day', async () => {
    const t = setup({ profile: { goal_milestone_notifications_enabled: false } });
    await t.set({ isTracking: true, entryId: 'e1', todaySeconds: 4 * 3600 });
    t.profile.goal_milestone_notifications_enabled = true;
    await t.set({ todaySeconds: 4 * 3600 + 60 });
    expect(t.outcomes('goal-halfway')).toEqual(['goal-halfway:flag-disabled']);
  });
});

describe('summaries', () => {
  it('sends the daily summary at the end of the workday, and counts one seen in the popup as sent', async () => {
    const t = setup({ now: at(2026, 3, 10, 16, 0), inFront: false });
    await t.set({ todaySeconds: 5 * 3600 + 30 * 60, productiveSeconds: 4 * 3600 });
    await t.clock.advance(59 * 60_000);
    expect(t.outcomes('daily-summary')).toEqual([]);
    await t.clock.advance(60_000);
    expect(t.posted.at(-1)).toEqual({ title: 'Your day', message: '5h 30m tracked · 73% productive · 69% of your goal.' });
    expect(t.storage.getItem(DAILY_SUMMARY_KEY)).toBe(DAY);
    await t.clock.advance(5 * 60_000);
    expect(t.outcomes('daily-summary')).toEqual(['daily-summary:delivered']);

    const f = setup({ now: at(2026, 3, 10, 17, 0), inFront: true });
    await f.set({ todaySeconds: 3600, productiveSeconds: 3600 });
    await f.clock.advance(3 * 60_000);
    expect(f.outcomes('daily-summary')).toEqual(['daily-summary:in-app-visible']);
    expect(f.posted).toEqual([]);
  });

  it('sends the weekly report after the week’s last workday', async () => {
    const entries: ReminderEntry[] = [
      { start_time: new Date(at(2026, 3, 9, 9)).toISOString(), productive_time: 3600, idle_time: 0, break_time: 0 },
      { start_time: new Date(at(2026, 3, 13, 9)).toISOString(), duration: 1800 },
    ];
    const friday = setup({ now: at(2026, 3, 13, 16, 59), profile: { weekly_report_enabled: true, weekly_goal_hours: 10 }, entries });
    await friday.set({ totalsDay: '2026-03-13', todaySeconds: 1800 });
    expect(friday.outcomes('weekly-report')).toEqual([]);
    await friday.clock.advance(60_000);
    expect(friday.posted.find((p) => p.title === 'Your week')?.message).toBe('1h 30m across 2 days · 15% of your weekly goal.');
    expect(friday.storage.getItem(WEEKLY_REPORT_KEY)).toBe('2026-03-09');

    const saturdayOnly = { saturday: { enabled: true, start: '10:00', end: '14:00' } };
    const s = setup({ now: at(2026, 3, 13, 20, 0), profile: { weekly_report_enabled: true, work_schedule: saturdayOnly }, entries });
    await s.set({ totalsDay: '2026-03-14' });
    await s.clock.advance(17 * 3600_000);
    expect(s.outcomes('weekly-report')).toEqual([]);
    await s.clock.advance(60 * 60_000);
    expect(s.outcomes('weekly-report')).toEqual(['weekly-report:delivered']);
  });
});

describe('working-hours reminders', () => {
  const start = at(2026, 3, 10, 9, 25);

  it('reminds of an unlit workday once, even with 30 s tracked before 05:00', async () => {
    const night = [{ start_time: new Date(at(2026, 3, 10, 1, 0)).toISOString(), end_time: new Date(at(2026, 3, 10, 1, 0, 30)).toISOString(), duration: 30 }];
    const t = setup({ now: start, entries: night, widgetAvailable: false, lastActivity: start });
    await t.set({ todaySeconds: 90 });
    await t.clock.advance(9 * 60_000);
    expect(t.outcomes('schedule-not-tracking')).toEqual([]);
    t.state.lastActivity = t.clock.now() - 10_000;
    await t.clock.advance(2 * 60_000);
    expect(t.outcomes('schedule-not-tracking')).toEqual(['schedule-not-tracking:delivered-after-widget-timeout']);
    expect(t.posted.at(-1)?.title).toBe("Zuzive's still unlit");
    expect(readLedger(t.storage, 'p1')).toEqual({ dateKey: DAY, count: 0, lastSentAtMs: expect.any(Number) });
    await t.clock.advance(30 * 60_000);
    expect(t.outcomes('schedule-not-tracking')).toHaveLength(1);
    expect(t.tracked).toContainEqual({ event: 'reminder_fired', rule: 'schedule_not_tracking' });
  });

  it('nudges at most six times a day, 30 minutes apart', async () => {
    const storage = new MemoryStorage();
    storage.setItem(reminderKey('p1', 'schedule'), DAY);
    const t = setup({ now: at(2026, 3, 10, 9, 0), storage, profile: { goal_pacing_alert_enabled: false } });
    t.engine.onCursor({ movedAt: 1 });
    await t.set({});
    const sends: number[] = [];
    for (let minute = 0; minute < 8 * 60 - 1; minute++) {
      t.engine.onCursor({ movedAt: 1 });
      const before = t.outcomes('not-tracking-nudge').length;
      await t.clock.advance(60_000);
      if (t.outcomes('not-tracking-nudge').length > before) sends.push(Math.round((t.clock.now() - at(2026, 3, 10, 9, 0)) / 60_000));
    }
    expect(sends).toEqual([10, 40, 70, 100, 130, 160]);
    expect(readLedger(storage, 'p1')?.count).toBe(6);
    expect(t.delivered.at(-1)).toMatchObject({ moment: 'not-tracking', ttlMs: 30_000, actions: [{ id: 'nudge-pick' }, { id: 'nudge-start', tone: 'primary' }] });
  });

  it('counts nobody present as away: no reminder reaches an empty room', async () => {
    const t = setup({ now: start, widgetAvailable: false, lastActivity: start - 10 * 60_000 });
    await t.set({});
    await t.clock.advance(20 * 60_000);
    expect(t.outcomes('schedule-not-tracking')).toEqual([]);
  });
});

describe('coach actions', () => {
  it('refuses what the card did not offer or what no longer fits', () => {
    const table: Array<[string, string[], Parameters<typeof coachActionGuard>[2], string]> = [
      ['break-extend', ['idle-start-break'], { isTracking: true, onBreak: false, focusState: 'break' }, 'not-offered'],
      ['break-extend', ['break-extend'], { isTracking: true, onBreak: false, focusState: 'work' }, 'stale-action'],
      ['idle-start-break', ['idle-start-break'], { isTracking: false, onBreak: false, focusState: null }, 'not-tracking'],
      ['idle-start-break', ['idle-start-break'], { isTracking: true, onBreak: true, focusState: null }, 'already-on-break'],
    ];
    for (const [action, offered, state, reason] of table) expect(coachActionGuard(action, offered, state)).toEqual({ ok: false, reason });
    expect(coachActionGuard('break-extend', ['break-extend'], { isTracking: true, onBreak: true, focusState: 'break_complete' })).toEqual({ ok: true, run: 'extend-break' });
  });

  it('starts a break on the active project when no focus session takes the answer', async () => {
    const t = setup();
    await t.set({ isTracking: true, entryId: 'e1', activeTemplateId: 'tpl' });
    await t.set({ activityStatus: 'idle', idleAnchorTime: t.clock.now() - 120_000 });
    const card = t.delivered[0]!;
    // The widget answers through the handlers the sender handed it.
    expect(card.actions.map((a) => a.id)).toEqual(['idle-start-break']);
    t.engine.host.coachAction('idle-start-break', ['idle-start-break']);
    expect(t.dispatched).toEqual([{ type: 'start-break', extra: undefined }]);
    expect(t.breaks).toEqual([['proj-1', 'tpl']]);
    t.engine.host.coachAction('checkin-note', ['idle-start-break']);
    expect(t.outcomes().at(-1)).toBe('action-checkin-note:not-offered');
  });

  it('starts tracking from a nudge, even one this window no longer knows', async () => {
    const t = setup();
    await t.set({});
    t.engine.onOrphanAction('nudge-start');
    await settle();
    expect(t.starts).toEqual(['proj-1']);
    await t.set({ isTracking: true, entryId: 'e1' });
    t.engine.onOrphanAction('nudge-start');
    await settle();
    expect(t.outcomes().at(-1)).toBe('not-tracking-nudge:already-tracking');
  });
});

describe('presence', () => {
  const now = 1_000_000_000;
  it('counts pointer reports with the widget up, the last input without it, and the popup in front', async () => {
    const table: Array<[string, { widget: boolean; cursorAgo?: number; inputAgo?: number; inFront?: boolean }, boolean]> = [
      ['widget, cursor 119 s ago', { widget: true, cursorAgo: 119_000, inputAgo: 0 }, true],
      ['widget, cursor 121 s ago', { widget: true, cursorAgo: 121_000, inputAgo: 0 }, false],
      ['widget off, input 119 s ago', { widget: false, inputAgo: 119_000 }, true],
      ['widget off, input 121 s ago', { widget: false, inputAgo: 121_000 }, false],
      ['popup in front', { widget: true, inFront: true }, true],
    ];
    for (const [name, c, present] of table) {
      const got = await isUserPresent({
        now: () => now,
        widgetAvailable: () => c.widget,
        popupInFront: () => c.inFront ?? false,
        lastCursorAt: () => (c.cursorAgo === undefined ? 0 : now - c.cursorAgo),
        lastInputAt: async () => (c.inputAgo === undefined ? 0 : now - c.inputAgo),
      });
      expect(got, name).toBe(present);
    }
  });
});

describe('stored keys', () => {
  it('reads what does not parse as absent', () => {
    expect([parseDayKey('2026-03-10'), parseDayKey('2026-02-30'), parseDayKey('10.03.2026'), parseDayKey(null)]).toEqual(['2026-03-10', null, null, null]);
    const storage = new MemoryStorage();
    for (const bad of ['{"dateKey":"x","count":1}', 'not json', '{"dateKey":"2026-03-10"}']) {
      storage.setItem(reminderKey('p1', 'not-tracking'), bad);
      expect(readLedger(storage, 'p1'), bad).toBeNull();
    }
    for (const bad of ['-5', 'soon', '1e3', '']) {
      storage.setItem(reminderKey('p1', 'tracking-change'), bad);
      expect(readTrackingChange(storage, 'p1'), bad).toBeNull();
    }
    const session = new MemoryStorage();
    session.setItem('zendaro:app-started-at', String(5000));
    expect(appStartedAt(session, 4000)).toBe(4000);
    expect(session.getItem('zendaro:app-started-at')).toBe('4000');
    expect(appStartedAt(session, 9000)).toBe(4000);
  });
});
