import { describe, expect, it } from 'vitest';
import { defaultWorkSchedule } from '../../newlook/settings/rules/workWindow';
import {
  bumpNudgeLedger,
  evaluateGoalPacing,
  evaluateNotTrackingNudge,
  evaluateScheduleNotTracking,
  maxWithFallback,
  morningCutoffMinutes,
  parseClockText,
  parseNudgeLedger,
  scheduleWindowFor,
  trackedBeforeCutoff,
  workdayEndMinutes,
  type GoalPacingInput,
  type NotTrackingNudgeInput,
  type ScheduleNotTrackingInput,
} from './reminderRules';

// Wednesday 16 December 2026, local time.
const at = (h: number, m: number, s = 0) => new Date(2026, 11, 16, h, m, s);
const TODAY = '2026-12-16';
const weekdays = defaultWorkSchedule();
const wednesday = (start: string, end: string) => ({ ...weekdays, wednesday: { enabled: true, start, end } });

const schedule = (changes: Partial<ScheduleNotTrackingInput>): ScheduleNotTrackingInput => ({
  now: at(10, 0),
  schedule: weekdays,
  isTracking: false,
  totalTrackedSeconds: 0,
  totalsDate: TODAY,
  lastSentDateKey: null,
  msSinceBoot: 3_600_000,
  userPresent: true,
  msSinceTrackingChange: 3_600_000,
  ...changes,
});
const pacing = (changes: Partial<GoalPacingInput>): GoalPacingInput => ({
  now: at(13, 0),
  schedule: weekdays,
  goalSeconds: 8 * 3600,
  totalTrackedSeconds: 0,
  totalsDate: TODAY,
  isTracking: true,
  isBreakSession: false,
  activityStatus: 'active',
  lastSentDateKey: null,
  msSinceBoot: 3_600_000,
  userPresent: true,
  ...changes,
});
const nudge = (changes: Partial<NotTrackingNudgeInput>): NotTrackingNudgeInput => ({
  now: at(11, 0),
  schedule: weekdays,
  isTracking: false,
  userPresent: true,
  msSinceTrackingChange: 3_600_000,
  ledger: null,
  ...changes,
});
const reason = (verdict: { due: boolean; reason?: string }) => (verdict.due ? 'due' : verdict.reason);

// 40 minutes between 01:00 and 01:40, then the given seconds after 05:00.
const night = [{ start_time: at(1, 0).toISOString(), end_time: at(1, 40).toISOString(), productive_time: 2400, idle_time: 0, break_time: 0 }];
const nightSeconds = trackedBeforeCutoff(night, at(5, 0).getTime());

describe('reminder rules', () => {
  it('reads clock texts and builds the working window', () => {
    const clockTexts: Array<[unknown, number | null]> = [
      ['09:00', 540],
      ['9:05', 545],
      ['9:5', null],
      ['12:30 a.m.', 30],
      ['12:00 pm', 720],
      ['1:15PM', 795],
      ['13:00 pm', null],
      ['24:00', null],
      [' 07:30 ', 450],
      ['', null],
      [42, null],
    ];
    for (const [text, minutes] of clockTexts) expect([text, parseClockText(text)]).toEqual([text, minutes]);
    expect([workdayEndMinutes('00:00'), workdayEndMinutes('bad'), workdayEndMinutes('17:30')]).toEqual([1439, 1080, 1050]);
    expect(scheduleWindowFor(wednesday('18:00', '00:00'), at(12, 0))).toEqual({ startMinutes: 1080, endMinutes: 1440 });
    expect(scheduleWindowFor(wednesday('00:00', '00:00'), at(12, 0))).toBeNull();
    expect(scheduleWindowFor(wednesday('17:00', '09:00'), at(12, 0))).toBeNull();
    expect(scheduleWindowFor(weekdays, new Date(2026, 11, 19, 12, 0))).toBeNull(); // a Saturday
    expect([morningCutoffMinutes({ startMinutes: 240, endMinutes: 600 }), morningCutoffMinutes(null)]).toEqual([240, 300]);
    expect(nightSeconds).toBe(2400);
    // An entry across the cutoff counts pro rata; one without an end runs for its seconds.
    expect(trackedBeforeCutoff([{ start_time: at(4, 0).toISOString(), end_time: at(6, 0).toISOString(), duration: 7200 }], at(5, 0).getTime())).toBe(3600);
    expect(trackedBeforeCutoff([{ start_time: at(4, 50).toISOString(), productive_time: 1200 }], at(5, 0).getTime())).toBe(600);
  });

  it.each<[string, ReturnType<typeof reason>, Partial<ScheduleNotTrackingInput>]>([
    ['09:19 is before the grace ends', 'outside-window', { now: at(9, 19) }],
    ['09:20', 'due', { now: at(9, 20) }],
    ['16:29', 'due', { now: at(16, 29) }],
    ['16:30 is the quiet before the end', 'outside-window', { now: at(16, 30) }],
    ['a day off', 'no-window', { now: new Date(2026, 11, 19, 10, 0) }],
    ['already sent today', 'already-sent-today', { lastSentDateKey: TODAY }],
    ['tracking', 'tracking', { isTracking: true }],
    ['the night before the cutoff does not count', 'due', { totalTrackedSeconds: nightSeconds, trackedBeforeCutoffSeconds: nightSeconds }],
    ['61 s after the cutoff', 'already-tracked', { totalTrackedSeconds: nightSeconds + 61, trackedBeforeCutoffSeconds: nightSeconds }],
    ["yesterday's totals count as none", 'due', { totalTrackedSeconds: 9000, totalsDate: '2026-12-15' }],
    ['just started', 'boot-grace', { msSinceBoot: 119_999 }],
    ['just stopped', 'recently-stopped', { msSinceTrackingChange: 599_999 }],
    ['away', 'user-away', { userPresent: false }],
  ])('schedule not tracking: %s', (_name, expected, changes) => {
    expect(reason(evaluateScheduleNotTracking(schedule(changes)))).toBe(expected);
  });

  it.each<[string, ReturnType<typeof reason>, Partial<GoalPacingInput>]>([
    ['13:00, 2 h 50 min is on pace', 'on-pace', { totalTrackedSeconds: 10_200 }],
    ['13:00, 2 h 40 min is behind', 'due', { totalTrackedSeconds: 9_600 }],
    ['12:00 is too early in the window', 'not-enough-elapsed', { now: at(12, 0), totalTrackedSeconds: 0 }],
    ['no goal', 'no-window', { goalSeconds: 0 }],
    ['before the window', 'outside-window', { now: at(8, 59) }],
    ['the last hour', 'too-late', { now: at(16, 1), totalTrackedSeconds: 1000 }],
    ['on a break', 'on-break', { isBreakSession: true }],
    ['idle while tracking', 'idle', { activityStatus: 'idle' }],
    ['under 15 minutes', 'not-enough-tracked', { totalTrackedSeconds: 899 }],
    ["yesterday's totals", 'not-enough-tracked', { totalTrackedSeconds: 9_600, totalsDate: '2026-12-15' }],
    ['sent today', 'already-sent-today', { lastSentDateKey: TODAY }],
    ['away', 'user-away', { totalTrackedSeconds: 9_600, userPresent: false }],
  ])('goal pacing: %s', (_name, expected, changes) => {
    expect(reason(evaluateGoalPacing(pacing(changes)))).toBe(expected);
  });

  it.each<[string, ReturnType<typeof reason>, Partial<NotTrackingNudgeInput>]>([
    ['six today', 'daily-cap', { ledger: { dateKey: TODAY, count: 6, lastSentAtMs: at(8, 0).getTime() } }],
    ['six yesterday', 'due', { ledger: { dateKey: '2026-12-15', count: 6, lastSentAtMs: at(8, 0).getTime() - 86_400_000 } }],
    ['10:29 after a 10:00 nudge', 'too-soon', { now: at(10, 29), ledger: { dateKey: TODAY, count: 1, lastSentAtMs: at(10, 0).getTime() } }],
    ['10:30 after a 10:00 nudge', 'due', { now: at(10, 30), ledger: { dateKey: TODAY, count: 1, lastSentAtMs: at(10, 0).getTime() } }],
    ['tracking', 'tracking', { isTracking: true }],
    ['17:00 is past the window', 'outside-window', { now: at(17, 0) }],
    ['just stopped', 'recently-stopped', { msSinceTrackingChange: 1000 }],
    ['away', 'user-away', { userPresent: false }],
  ])('not-tracking nudge: %s', (_name, expected, changes) => {
    expect(reason(evaluateNotTrackingNudge(nudge(changes)))).toBe(expected);
  });

  it('gives a due verdict its day and keeps the nudge ledger', () => {
    expect(evaluateNotTrackingNudge(nudge({}))).toEqual({ due: true, dateKey: TODAY });
    const first = bumpNudgeLedger(null, TODAY, 1000);
    expect(first).toEqual({ dateKey: TODAY, count: 1, lastSentAtMs: 1000 });
    expect(bumpNudgeLedger(first, TODAY, 2000)).toEqual({ dateKey: TODAY, count: 2, lastSentAtMs: 2000 });
    expect(bumpNudgeLedger(first, '2026-12-17', 3000)).toEqual({ dateKey: '2026-12-17', count: 1, lastSentAtMs: 3000 });
    expect(parseNudgeLedger(JSON.stringify({ dateKey: TODAY, count: 2.7, lastSentAtMs: 5 }))).toEqual({ dateKey: TODAY, count: 2, lastSentAtMs: 5 });
    expect(parseNudgeLedger({ dateKey: TODAY, count: -3, lastSentAtMs: 'x' })).toEqual({ dateKey: TODAY, count: 0, lastSentAtMs: null });
    expect([parseNudgeLedger('{'), parseNudgeLedger({ count: 1 }), parseNudgeLedger({ dateKey: TODAY }), parseNudgeLedger(null)]).toEqual([null, null, null, null]);
    expect([maxWithFallback(5, 3), maxWithFallback(NaN, 3), maxWithFallback(null, 3)]).toEqual([5, 3, 3]);
  });
});
