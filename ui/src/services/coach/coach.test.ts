import { describe, expect, it } from 'vitest';
import { widgetMomentIds, type WidgetMomentId } from '../widget/widgetChannel';
import { buildCoachMoment, buildCoachMomentPreview } from './buildCoachMoment';
import { awayText, copyText, cutName, goalTotalText, projectName, totalText } from './coachCopy';
import { createMomentRotation } from './momentRotation';
import { readAppSuggestion, readAwayFromDropped, readAwayFromOffer, readDurationSeconds } from './readBack';

describe('coach copy', () => {
  it('takes a kind’s lines in turn and starts over', () => {
    const turn = createMomentRotation();
    const lines = [0, 1, 2, 3].map(() => copyText('idle', {}, turn('idle')));
    expect(lines).toEqual([
      'Quiet here — still counting.',
      'No input for a while. Still on the clock.',
      "Idle — the clock's still running.",
      'Quiet here — still counting.',
    ]);
    // Counters are per kind; no counter, a negative or a fractional one still picks a line.
    expect(turn('break-left')).toBe(0);
    expect(copyText('break-left', { minutes: 2 })).toBe('2 min of break left.');
    expect(copyText('break-left', { minutes: 2 }, -3)).toBe('2 min to recharge.');
    expect(copyText('break-left', { minutes: 2 }, 2.9)).toBe('2 min of break left.');
  });

  it('words durations and names', () => {
    const cases: Array<[string, string, string]> = [
      [totalText(0), goalTotalText(0), awayText(0)],
      [totalText(59 * 60), goalTotalText(59 * 60), awayText(59 * 60)],
      [totalText(3600), goalTotalText(3600), awayText(3600)],
      [totalText(3600 + 5 * 60 + 59), goalTotalText(3600 + 5 * 60), awayText(3600 + 5 * 60)],
    ];
    expect(cases).toEqual([
      ['0m', '1m', '0m'],
      ['59m', '59m', '59m'],
      ['1h 0m', '1h', '1h'],
      ['1h 5m', '1h 5m', '1h 5m'],
    ]);
    expect(cutName('  Sixteen chars!!  ')).toBe('Sixteen chars!!');
    expect(cutName('A project name that runs on')).toBe('A project name …');
    expect(Array.from(cutName('A project name that runs on'))).toHaveLength(16);
    expect(cutName('ab', 1)).toBe('a…');
    expect(projectName('   ')).toBe('your work');
  });
});

describe('buildCoachMoment', () => {
  const context = {
    project: 'Website relaunch for Acme',
    otherProject: 'Docs',
    todaySeconds: 5 * 3600 + 12 * 60,
    goalSeconds: 8 * 3600,
    sessionSeconds: 3600,
    activePercent: 104,
    awaySeconds: 360,
    weekSeconds: 20 * 3600,
    weekDays: 1,
    weekByDay: { seconds: [1, 2, 3, 4, 5, 6, 7], today: 2 },
    checkInSinceMs: new Date(2026, 0, 5, 14, 15).getTime(),
    timeFormat: '12h',
  };

  it('words each moment with its priority, actions and lifetime', () => {
    const table: Array<[WidgetMomentId, string, string, string[], number]> = [
      ['check-in', 'check-in', 'What did you do since 2:15 PM?', ['checkin-skip', 'checkin-switch', 'checkin-note'], 120_000],
      ['not-tracking', 'coach', 'Ready when you are.', ['nudge-pick', 'nudge-start'], 30_000],
      ['idle-return-offer', 'idle-return', 'Away 6m. Keep it or drop it?', ['idle-keep', 'idle-discard'], 300_000],
      ['app-suggest', 'app-suggest', 'VS Code usually means Docs. Switch?', ['suggest-switch', 'suggest-not-now', 'suggest-mute'], 45_000],
      ['idle', 'coach', 'Quiet here — still counting.', ['idle-start-break'], 8000],
      ['break-over', 'coach', "Break's over. Ready?", ['break-extend'], 12_000],
      ['autostart-lit', 'autostart', 'Website relaunc… opened — candle lit.', [], 8000],
      ['session-hour', 'coach', '1h deep. Focused.', [], 8000],
      ['goal-reached', 'coach', 'Goal reached — 8h today. Well done.', [], 8000],
      ['pacing-behind', 'coach', 'A bit behind today. No rush.', [], 20_000],
      ['schedule-not-tracking', 'coach', "Your day started. Light it when you're ready.", [], 20_000],
      ['working-glance', 'coach', '5h 12m on Website relaunc…. Nice pace.', [], 8000],
      ['reset', 'coach', '60 minutes in. Short break?', ['idle-start-break', 'keep-going'], 60_000],
      ['end-of-day', 'coach', '5h 12m today, 100% active.', [], 20_000],
      ['week', 'coach', '20h 0m this week across 1 day.', [], 20_000],
      ['meeting', 'check-in', 'Team sync in 2 min.', ['track', 'not-now'], 60_000],
    ];
    for (const [moment, priority, text, actions, ttlMs] of table) {
      const message = buildCoachMoment(moment, context);
      expect({ moment, priority: message.priority, text: message.text, actions: message.actions.map((a) => a.id), ttlMs: message.ttlMs }).toEqual({
        moment,
        priority,
        text,
        actions,
        ttlMs,
      });
      expect(message.moment).toBe(moment);
      expect(message.preview).toBeUndefined();
    }
    expect(buildCoachMoment('check-in', context).actions.find((a) => a.tone === 'primary')?.id).toBe('checkin-note');
    expect(buildCoachMoment('week', context).week).toEqual({ seconds: [1, 2, 3, 4, 5, 6, 7], today: 2 });
    expect(buildCoachMoment('week', { todaySeconds: 600 }).text).toBe('10m today. Your week is on the Dashboard.');
    expect(buildCoachMoment('week', { todaySeconds: 600 }).week).toBeUndefined();
    expect(buildCoachMoment('reset', { sessionSeconds: 20 }).text).toBe('1 minute in. Short break?');
    expect(buildCoachMoment('check-in', { now: new Date(2026, 0, 5, 9, 0).getTime(), timeFormat: '24h' }).text).toBe('What did you do since 08:45?');
  });

  it('marks the preview variant, for every moment', () => {
    for (const moment of widgetMomentIds) {
      const plain = buildCoachMoment(moment, context);
      expect(plain.text.length).toBeGreaterThan(0);
      expect(buildCoachMomentPreview(moment, context)).toEqual({ ...plain, preview: true });
    }
  });
});

describe('read-back', () => {
  it('round-trips lines whose names hold pattern characters', () => {
    const names = ['C++ (beta)?', 'v1.2…', 'a.b+c', '(?)'];
    for (const app of names) {
      for (const project of names) {
        const line = copyText('app-suggest', { app, project });
        expect(readAppSuggestion(`  ${line} `)).toEqual({ app, project });
      }
    }
    expect(readAwayFromOffer(copyText('idle-return-offer', { away: '1h 5m' }))).toBe('1h 5m');
    expect(readAwayFromDropped(copyText('idle-return-discarded', { away: '6m' }))).toBe('6m');
    expect(readAwayFromOffer('Away 6m: keep it or drop it?')).toBeNull();
    expect(readAppSuggestion('VS Code usually means X! Switch?')).toBeNull();
    expect(readAppSuggestion(42)).toBeNull();
  });

  it('reads durations', () => {
    const table: Array<[string, number | null]> = [
      ['1h 5m', 3900],
      ['2h', 7200],
      ['45m', 2700],
      [' 0m ', 0],
      ['', null],
      ['h', null],
      ['5m 1h', null],
    ];
    for (const [text, seconds] of table) expect(readDurationSeconds(text), text).toBe(seconds);
  });
});
