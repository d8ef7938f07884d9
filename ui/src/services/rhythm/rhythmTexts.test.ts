// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { choosePersona } from './choosePersona';
import { TODAY, ago, days, factsOf, rec } from './rhythmFixtures';
import type { RhythmFacts } from './rhythmFacts';
import { rhythmWindowText } from './rhythmDates';
import { OWN_PERSONA, personaFor, rhythmPersonas } from './rhythmPersonas';
import { nextUnlock, unlockSchedule } from './unlockSchedule';
import { weekGlance } from './weekGlance';

const base = factsOf(days([ago(4), ago(3), ago(2), ago(1), ago(0)], '09:00', 60));
const evidence = (id: string, over: Partial<RhythmFacts>) => personaFor(rhythmPersonas.find((p) => p.id === id)!, { ...base, ...over }).evidence;

describe('persona evidence', () => {
  it.each([
    ['early-riser', { medianStart: 427 }, 'Your days usually begin around 07:05.'],
    ['early-riser', { medianStart: null }, 'Your days usually begin around 00:00.'],
    ['night-owl', { nightShare: 1 / 3 }, '33% of your active time falls between 20:00 and 04:00.'],
    ['late-starter', { medianStart: 1502, afternoonShare: 0.666 }, 'You usually begin around 01:00, and 67% of your active time comes after 14:00.'],
    ['deep-diver', { medianStretch: 62.4, deepDays: 4 }, 'Your typical stretch runs 1h 2m, and 4 of 5 days held one of 45 minutes or more.'],
    ['sprinter', { medianStretch: 18, stretchesPerDay: 5.5 }, 'Your typical stretch runs 18m, about 6 of them a day.'],
    ['steady-keeper', { weekdaysTracked: 5, weekdaysPossible: 5, steadyWeekdays: 4, medianWeekdayTotal: 450 },
      'You tracked 5 of 5 weekdays, and 4 of them landed within 90 minutes of your usual 7h 30m.'],
    ['clockwork', { startSpread: 0.2, medianStart: 543 }, 'Half your days begin within 1 minutes of each other, around 09:05.'],
    ['juggler', { projectsPerDay: 3.25, projectChangesPerDay: 4.5 }, 'A typical day holds 3.3 projects and 5 project changes.'],
    ['single-tracker', { topProject: null }, 'One project holds 0% of your tracked time.'],
    ['single-tracker', { topProject: { id: 'p', name: 'Brand', minutes: 300, share: 0.804 } }, 'Brand holds 80% of your tracked time.'],
  ] as Array<[string, Partial<RhythmFacts>, string]>)('%s with %j', (id, over, text) => {
    expect(evidence(id, over)).toBe(text);
  });

  it('gives every persona a rule and no art, and the fallback neither', () => {
    expect(rhythmPersonas).toHaveLength(12);
    const chosen = choosePersona({ ...base, medianStart: 420, morningShare: 0, weekdaysTracked: 3 });
    expect(chosen.main).toMatchObject({ id: 'early-riser', rule: 'Your typical first start is before 08:00.', art: null });
    expect(OWN_PERSONA).toMatchObject({ name: 'Your own rhythm', rule: null, art: null });
  });
});

describe('window and unlock texts', () => {
  it('writes the window within one month and across two', () => {
    expect(rhythmWindowText('2026-01-03', '2026-01-30')).toBe('3–30 Jan 2026');
    expect(rhythmWindowText('2025-12-28', '2026-01-24')).toBe('28 Dec – 24 Jan 2026');
    expect(rhythmWindowText('2026-01-30', '2026-01-30')).toBe('30–30 Jan 2026');
  });

  it('counts down to each card and adds the guess card only with a guess', () => {
    const schedule = unlockSchedule(3, false);
    const byId = Object.fromEntries(schedule.map((entry) => [entry.id, entry]));
    expect(schedule.filter((entry) => entry.unlocked).map((entry) => entry.id)).toEqual(['apps', 'week', 'hours', 'stretch']);
    expect(byId.breaks).toMatchObject({ remaining: 1, progress: 0.75, text: 'Unlocks after 1 more tracked day' });
    expect(byId.context).toMatchObject({ remaining: 3, progress: 0.5, text: 'Unlocks in 3 tracked days' });
    expect(nextUnlock(schedule)).toMatchObject({ id: 'breaks', title: 'Break rhythm', day: 4 });
    expect(schedule.map((entry) => entry.id)).not.toContain('guess');
    expect(unlockSchedule(3, true).at(-1)).toMatchObject({ id: 'guess', day: 14, title: 'Measured against your plan' });
    expect(nextUnlock(unlockSchedule(20.7, true))).toBeNull();
    // Odd counts read as none tracked, or floored.
    for (const odd of [-2, Number.NaN]) expect(unlockSchedule(odd, false)[0]).toMatchObject({ unlocked: false, remaining: 1, progress: 0 });
    expect(unlockSchedule(6.9, false).find((entry) => entry.id === 'portrait')).toMatchObject({ unlocked: false, remaining: 1 });
  });
});

describe('weekGlance', () => {
  it('keeps 9 to 17 and a scale of 60 with no activity', () => {
    const week = weekGlance([], TODAY);
    expect(week).toMatchObject({ start: ago(6), end: TODAY, text: '24–30 Jan 2026', from: 9, to: 17, scale: 60, trackedDays: 0, lines: [] });
    expect(week.cards.map((card) => card.short)).toEqual(['Sat', 'Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri']);
    expect(week.cards[6]).toMatchObject({ isToday: true, long: 'Friday', label: '30 Jan', tracked: 0, firstStart: null });
  });

  it.each([
    ['one hour mid-morning', [rec(ago(1), '10:00', 50)], 8, 20, 60],
    ['from 05:30 to 21:40', [rec(ago(1), '05:30', 60), rec(ago(2), '21:00', 40)], 4, 22, 60],
    ['a full hour', [rec(ago(1), '09:00', 60)], 8, 20, 60],
    ['a bucket over an hour', [rec(ago(1), '09:00', 60), rec(ago(1), '09:00', 1, { id: 'extra' })], 8, 20, 75],
    ['work to midnight', [rec(ago(1), '23:00', 60)], 8, 24, 60],
  ])('bounds of %s', (_name, records, from, to, scale) => {
    expect(weekGlance(records, TODAY)).toMatchObject({ from, to, scale });
  });

  it('says when every day began alike, the range otherwise, and which app opened the days', () => {
    const alike = weekGlance([rec(ago(1), '08:58', 30, { apps: [['code', 30]] }), rec(ago(3), '09:01', 30, { apps: [['code', 30]] })], TODAY);
    expect(alike.lines).toEqual([
      { icon: 'sunrise', text: 'Every tracked day began at 09:00.' },
      { icon: 'layers', text: 'Code opened 2 of 2 tracked days.' },
    ]);
    const apart = weekGlance([rec(ago(1), '08:58', 30, { apps: [['code', 30]] }), rec(ago(3), '09:20', 30, { apps: [['mail', 30]] })], TODAY);
    expect(apart.lines).toEqual([{ icon: 'sunrise', text: 'Your days began between 09:00 and 09:20.' }]);
    expect(weekGlance([rec(ago(1), '08:58', 30)], TODAY).lines).toEqual([]);
    expect(apart.cards[5]).toMatchObject({ tracked: 30, active: 30, firstStart: 538, lastEnd: 568 });
  });
});
