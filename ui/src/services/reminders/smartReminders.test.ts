// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { ManualClock, settle } from '../../test/manualClock';
import { budgetAllows, emptyBudget, recordDelivery } from '../coach/coachPacing';
import { createMomentRotation } from '../coach/momentRotation';
import type { FocusSessionInfo } from '../debug/DebugProvider';
import type { WidgetDelivery, WidgetHandlers, WidgetMessage } from '../widget/widgetChannel';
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
  events?: EventTarget;
  desktopFails?: boolean;
}

function setup(options: Options = {}) {
  const clock = new ManualClock(options.now ?? at(2026, 3, 10, 9, 0));
  const lines: string[] = [];
  const posted: Array<{ title: string; message: string }> = [];
  const delivered: WidgetMessage[] = [];
  const handlers: WidgetHandlers[] = [];
  const cancelled: string[] = [];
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
      async deliver(message, h): Promise<WidgetDelivery> {
        delivered.push(message);
        handlers.push(h ?? {});
        const answer = options.widget ?? 'shown';
        if (answer === 'timeout' || !state.widgetAvailable) return { delivered: false, ack: null, id: message.id! };
        return { delivered: answer === 'shown', ack: { id: message.id!, disposition: answer }, id: message.id! };
      },
    },
    notifications: {
      async showFromTemplate(template) {
        posted.push({ title: template.title, message: template.message });
        if (options.desktopFails) return { success: false, notificationId: '', error: 'No notification daemon' };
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
    entryStartMs: null,
    projectIds: [],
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
    cancelWidget: (id) => void cancelled.push(id),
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
    checkInStore: storage,
    randomId: () => `uuid-${delivered.length + 1}`,
    events: options.events ?? null,
  });
  const set = async (change: Partial<ReminderInputs>) => {
    inputs = { ...inputs, ...change };
    engine.update(inputs);
    await settle();
  };
  const outcomes = (rule?: string) =>
    lines.map((l) => l.replace('[NOTIFICATION_RULE] rule:', '')).filter((l) => !rule || l.startsWith(`${rule}:`));
  return { clock, engine, set, lines, outcomes, posted, delivered, handlers, cancelled, dispatched, breaks, starts, tracked, state, storage, session, profile };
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

describe('project check-ins', () => {
  const LOG = `zendaro:check-ins:p1:asks:${DAY}`;
  const log = (t: ReturnType<typeof setup>) => JSON.parse(t.storage.getItem(LOG) ?? '[]') as Array<Record<string, unknown>>;
  /** Work observed every 10 s, the clock moving with it. */
  async function work(t: ReturnType<typeof setup>, from: number, to: number) {
    for (let w = from; w <= to; w += 10) {
      await t.set({ isTracking: true, entryId: 'e1', productiveSeconds: w });
      if (w < to) await t.clock.advance(10_000);
    }
  }
  const tracking = (t: ReturnType<typeof setup>) => t.set({ isTracking: true, entryId: 'e1', entryStartMs: t.clock.now(), productiveSeconds: 0 });

  it('at interval 15 asks nothing at 14:59 of work and asks at 15:00, since the session start', async () => {
    const t = setup();
    await tracking(t);
    await work(t, 10, 890);
    await t.clock.advance(9_000);
    await t.set({ productiveSeconds: 899 });
    expect(t.delivered).toHaveLength(0);
    await t.clock.advance(1_000);
    await t.set({ productiveSeconds: 900 });
    expect(t.delivered).toEqual([
      {
        id: 'uuid-1',
        priority: 'check-in',
        text: 'What did you do since 9:00 AM?',
        actions: [
          { id: 'checkin-skip', label: 'Skip' },
          { id: 'checkin-switch', label: 'Switch' },
          { id: 'checkin-note', label: 'Pin note', tone: 'primary' },
        ],
        ttlMs: 120_000,
        moment: 'check-in',
        checkIn: { sinceMs: at(2026, 3, 10, 9, 0), entryId: 'e1', projectId: 'proj-1' },
      },
    ]);
    expect(t.outcomes('project-checkin')).toEqual(['project-checkin:widget-delivered']);
    expect(log(t)).toEqual([{ id: `${DAY}:900`, askedAtMs: t.clock.now(), sinceMs: at(2026, 3, 10, 9, 0), outcome: 'asked', expiresAtMs: t.clock.now() + 900_000, messageId: 'uuid-1' }]);
    expect(t.engine.checkIns.prompts().map((p) => p.checkinId)).toEqual([`${DAY}:900`]);
  });

  it('a 24-hour profile reads the since time as 24-hour', async () => {
    const t = setup({ now: at(2026, 3, 10, 14, 15), profile: { time_format: '24h', project_check_in_interval_minutes: 5, project_check_in_enabled: true, project_check_in_choice_at: '2026-03-01T00:00:00Z' } });
    await tracking(t);
    await work(t, 10, 300);
    expect(t.delivered.map((m) => m.text)).toEqual(['What did you do since 14:15?']);
  });

  it('an ask nobody shows leaves no prompt and no log entry, while the clock stays advanced', async () => {
    const t = setup({ widget: 'dropped-busy', desktopFails: true });
    await tracking(t);
    await work(t, 10, 900);
    expect(t.outcomes('project-checkin')).toEqual(['project-checkin:failed-no-notification-daemon']);
    expect(t.posted[0]).toEqual({ title: 'What did you do since 9:00 AM?', message: 'A few words become a note on your Calendar.' });
    expect(t.engine.checkIns.prompts()).toEqual([]);
    expect(log(t)).toEqual([]);
    expect(JSON.parse(t.storage.getItem('zendaro:check-ins:p1:note-ask')!)).toMatchObject({ askedAtWorkSeconds: 900, lastAskAtMs: t.clock.now() });
  });

  it('Pin note asks the shell for the note and logs "noted"; nobody taking it is logged', async () => {
    const events = new EventTarget();
    const requests: unknown[] = [];
    events.addEventListener('candle:checkin-note-request', (e) => {
      requests.push((e as CustomEvent).detail);
      e.preventDefault();
    });
    const t = setup({ events });
    await tracking(t);
    await work(t, 10, 900);
    t.handlers[0]!.onAction!('checkin-note');
    expect(requests).toEqual([{ checkinId: `${DAY}:900`, projectId: 'proj-1', timeEntryId: 'e1', notedAt: new Date(t.clock.now()).toISOString(), dateLocal: DAY }]);
    expect(log(t)[0]!.outcome).toBe('noted');

    const u = setup({ events: new EventTarget() });
    await tracking(u);
    await work(u, 10, 900);
    u.handlers[0]!.onAction!('checkin-note');
    expect(u.outcomes('project-checkin')).toContain('project-checkin:failed-note-route');
  });

  it.each([
    ['Skip', (h: WidgetHandlers) => h.onAction!('checkin-skip'), 'skipped'],
    ['Switch', (h: WidgetHandlers) => h.onAction!('checkin-switch'), 'skipped'],
    ['an expiry', (h: WidgetHandlers) => h.onExpire!(), 'missed'],
  ])('%s settles the ask', async (_name, act, outcome) => {
    const t = setup();
    await tracking(t);
    await work(t, 10, 900);
    act(t.handlers[0]!);
    expect(log(t)[0]!.outcome).toBe(outcome);
    expect(t.engine.checkIns.prompts()[0]!.answered).toBe(true);
  });

  it('an answer past the expiry is ignored, an unknown action goes to the coach guard', async () => {
    const t = setup();
    await tracking(t);
    await work(t, 10, 900);
    t.handlers[0]!.onAction!('break-extend');
    expect(t.outcomes()).toContain('action-break-extend:not-offered');
    await t.clock.advance(16 * 60_000);
    t.handlers[0]!.onAction!('checkin-skip');
    expect(t.outcomes('project-checkin')).toContain('project-checkin:ignored-expired');
    expect(log(t)[0]!.outcome).toBe('asked');
  });

  it('after a reload an expiry marks "missed" and a typed note "noted", today\'s log first, else yesterday\'s', async () => {
    const storage = new MemoryStorage();
    const yesterday = `zendaro:check-ins:p1:asks:2026-03-09`;
    storage.setItem(yesterday, JSON.stringify([{ id: '2026-03-09:900', askedAtMs: at(2026, 3, 9, 17), sinceMs: at(2026, 3, 9, 16, 45), outcome: 'asked', messageId: 'old-y' }]));
    const first = setup({ storage });
    await tracking(first);
    await work(first, 10, 900);
    const reloaded = setup({ storage, now: first.clock.now() });
    await reloaded.set({});
    reloaded.engine.onOrphanReport({ kind: 'expire', messageId: 'uuid-1' });
    reloaded.engine.onOrphanReport({ kind: 'action', messageId: 'old-y', actionId: 'checkin-noted' });
    expect(log(reloaded)[0]!.outcome).toBe('missed');
    expect(JSON.parse(storage.getItem(yesterday)!)[0].outcome).toBe('noted');
  });

  it('turning check-ins off takes the open ask off the widget; a muted project gets none', async () => {
    const t = setup();
    await tracking(t);
    await work(t, 10, 900);
    Object.assign(t.profile, { project_check_in_enabled: false, project_check_in_choice_at: '2026-03-10T09:20:00Z' });
    await t.set({});
    expect(t.cancelled).toEqual(['uuid-1']);

    const storage = new MemoryStorage();
    storage.setItem('candle:project-checkin-suppress', JSON.stringify({ 'proj-1': true }));
    const m = setup({ storage, profile: { project_check_in_enabled: true } });
    await tracking(m);
    await work(m, 10, 1000);
    expect(m.delivered).toEqual([]);
  });
});

describe('coach moments', () => {
  const focus = (countdown: number, sessionState = 'break'): FocusSessionInfo => ({
    sessionSeconds: 0,
    totalSeconds: 0,
    templateId: 't1',
    workDurationSeconds: 1500,
    breakDurationSeconds: 300,
    focusElapsedSeconds: 0,
    breakElapsedSeconds: 0,
    blockCountdownSeconds: countdown,
    progress: 0,
    templateName: 'Deep',
    templateColor: '#000',
    sessionState,
    isActive: true,
  });
  const lines = (t: ReturnType<typeof setup>) => t.delivered.filter((m) => m.priority === 'coach').map((m) => m.text);

  it('gives one hour mark when the session passes 59:59 to 1:00:00', async () => {
    const t = setup();
    for (const seconds of [3599, 3600, 3601, 3700]) await t.set({ isTracking: true, entryId: 'e1', sessionSeconds: seconds });
    expect(lines(t)).toEqual(['1h deep. Focused.']);
    expect(t.delivered[0]).toMatchObject({ moment: 'session-hour', ttlMs: 8000, actions: [] });
    expect(t.outcomes('coach-session-hour')).toEqual(['coach-session-hour:widget-delivered']);
  });

  it('holds an hour mark 4 minutes after another line until 300 s have passed', async () => {
    const t = setup();
    await t.set({ isTracking: true, entryId: 'e1', sessionSeconds: 3000 });
    await t.set({ onBreak: true });
    await t.set({ onBreak: false });
    expect(lines(t)).toEqual(['Break started. Breathe.']);
    await t.clock.advance(240_000);
    await t.set({ sessionSeconds: 3600 });
    expect(lines(t)).toHaveLength(1);
    await t.clock.advance(60_000);
    await t.set({ sessionSeconds: 3660 });
    expect(lines(t)).toEqual(['Break started. Breathe.', '1h deep. Focused.']);
  });

  it('with sending off the hour mark advances silently; "break started" waits for the popup to be away', async () => {
    const t = setup({ profile: { widget_coach_enabled: false } });
    await t.set({ isTracking: true, entryId: 'e1', sessionSeconds: 3599 });
    await t.set({ sessionSeconds: 3600 });
    t.profile.widget_coach_enabled = true;
    await t.set({ sessionSeconds: 3700 });
    expect(lines(t)).toEqual([]);

    t.state.inFront = true;
    await t.set({ onBreak: true });
    await t.set({ onBreak: false });
    t.state.inFront = false;
    await t.set({ onBreak: true });
    expect(lines(t)).toEqual(['Break started. Breathe.']);
  });

  it('says "break left" at 120 s of a 4-minute break, never in a 3-minute one', async () => {
    const t = setup();
    await t.set({ isTracking: true, entryId: 'e1' });
    for (const countdown of [240, 200, 121, 120, 90, 30]) await t.set({ focus: focus(countdown) });
    expect(lines(t)).toEqual(['2 min of break left.']);
    expect(t.outcomes('coach-break-left')).toEqual(['coach-break-left:widget-delivered']);

    await t.set({ focus: focus(1500, 'focus') });
    for (const countdown of [180, 150, 120, 60]) await t.set({ focus: focus(countdown) });
    expect(lines(t)).toHaveLength(1);
  });
});

describe('the ambient budget', () => {
  it('refuses the seventh line in an hour and keeps 300 s between lines, except "break-left"', () => {
    let budget = emptyBudget();
    const start = at(2026, 3, 10, 9);
    expect(budgetAllows(budget, start, 'session-hour')).toBe(true);
    for (let n = 0; n < 6; n++) budget = recordDelivery(budget, start + n * 300_000);
    const last = start + 5 * 300_000;
    expect(budgetAllows(budget, last + 300_000, 'session-hour')).toBe(false);
    expect(budgetAllows(budget, last + 300_000, 'break-left')).toBe(false);
    expect(budgetAllows(budget, start + 3_600_000, 'session-hour')).toBe(true);

    const one = recordDelivery(emptyBudget(), start);
    expect(budgetAllows(one, start + 299_999, 'break-started')).toBe(false);
    expect(budgetAllows(one, start + 299_999, 'break-left')).toBe(true);
    expect(budgetAllows(one, start + 300_000, 'break-started')).toBe(true);
  });
});
