// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { activeStretches, dayFacts, isSplitDay } from './dayFacts';
import { choosePersona, personaMargins } from './choosePersona';
import { TODAY, ago, days, factsOf, rec } from './rhythmFixtures';
import type { RhythmFacts } from './rhythmFacts';
import { median, spread } from './rhythmMath';

const marginOf = (facts: RhythmFacts, id: string) => personaMargins(facts).find((entry) => entry.id === id)!.margin;
/** Five real tracked days (Mon–Fri this week, 09:00 for an hour) with some facts replaced. */
const fiveDays = (over: Partial<RhythmFacts> = {}): RhythmFacts => ({
  ...factsOf(days([ago(4), ago(3), ago(2), ago(1), ago(0)], '09:00', 60)),
  ...over,
});

describe('rhythm facts and the persona choice', () => {
  it.each<[string, () => void]>([
    ['a first tracked day nine days back gives a 10-day window; weekdays and days per week count only those days', () => {
      const records = days([ago(9), ago(8), ago(7), ago(4), ago(3)], '09:00', 60);
      for (const facts of [factsOf(records, { trackedDays: [ago(9), ago(8)] }), factsOf(records)]) {
        expect(facts.window).toEqual({ start: ago(9), end: TODAY, text: '21–30 Jan 2026', days: 10 });
        expect(facts.weekdaysPossible).toBe(8);
        expect(facts.daysPerWeek).toBeCloseTo(3.5);
      }
      // A first day older than the window leaves all 28.
      expect(factsOf(records, { trackedDays: ['2025-06-01'] }).window.days).toBe(28);
    }],
    ['four tracked days name nobody, whatever the margins', () => {
      const choice = choosePersona(factsOf(days([ago(3), ago(2), ago(1), ago(0)], '05:00', 120)));
      expect(choice).toMatchObject({ main: { id: 'own' }, also: [], enoughDays: false });
    }],
    ['a median start of 08:00 is no early riser; 07:00 holds by 0.5', () => {
      expect(marginOf(fiveDays({ medianStart: 480 }), 'early-riser')).toBeNull();
      expect(marginOf(fiveDays({ medianStart: 420 }), 'early-riser')).toBe(0.5);
    }],
    ['work from 00:30 to 02:00 is the end of the night before: 1470 to 1560', () => {
      const day = dayFacts(TODAY, [rec(TODAY, '00:30', 90)]);
      expect([day.firstStart, day.lastEnd]).toEqual([1470, 1560]);
      const late = dayFacts(TODAY, [rec(TODAY, '09:00', 30), rec(TODAY, '01:00', 30)]);
      expect(late.firstStart).toBe(540);
      expect(late.lastEnd).toBe(1530);
    }],
    ['the juggler holds by the larger of its two margins', () => {
      expect(marginOf(fiveDays({ projectsPerDay: 4.5, projectChangesPerDay: 0 }), 'juggler')).toBe(0.5);
      expect(marginOf(fiveDays({ projectsPerDay: 2, projectChangesPerDay: 8 }), 'juggler')).toBe(1);
      expect(marginOf(fiveDays({ projectsPerDay: 2, projectChangesPerDay: null }), 'juggler')).toBeNull();
    }],
    ['equal margins keep the table order, and margins cap at 1', () => {
      const strong = fiveDays({ medianStart: 300, nightShare: 0.9 });
      expect(marginOf(strong, 'early-riser')).toBe(1);
      expect(marginOf(strong, 'night-owl')).toBe(1);
      const choice = choosePersona(strong);
      expect([choice.main.id, ...choice.also.map((p) => p.id)]).toEqual(['early-riser', 'night-owl', 'morning-peaker']);
      const even = choosePersona(fiveDays({ medianStart: 420, nightShare: 0.45, morningShare: 0, weekdaysTracked: 0, medianStretch: 20 }));
      expect([even.main.id, ...even.also.map((p) => p.id)]).toEqual(['early-riser', 'night-owl']);
    }],
    ['an idle minute keeps a stretch; a gap of 5 minutes ends it', () => {
      const kept = activeStretches([rec(TODAY, '09:00', [['active', 20], ['idle', 1], ['active', 20]])]);
      expect(kept).toEqual({ stretches: [{ start: 540, end: 581, active: 40 }], pauses: [] });
      const near = activeStretches([rec(TODAY, '09:00', 20), rec(TODAY, '09:24', 20)]);
      expect(near.stretches).toHaveLength(1);
      const broken = activeStretches([rec(TODAY, '09:00', 20), rec(TODAY, '09:25', 20)]);
      expect(broken).toEqual({ stretches: [{ start: 540, end: 560, active: 20 }, { start: 565, end: 585, active: 20 }], pauses: [5] });
      // Segments of no length, or a negative or non-finite one, are left out.
      const odd = rec(TODAY, '09:00', [['active', 0], ['active', -3], ['active', Number.NaN]]);
      expect(activeStretches([odd]).stretches).toEqual([]);
    }],
    ['3 h, a 2 h gap and 1 h is a split day; with a 30-minute afternoon it is not', () => {
      expect(isSplitDay([rec(TODAY, '08:00', 180), rec(TODAY, '13:00', 60)])).toBe(true);
      expect(isSplitDay([rec(TODAY, '08:00', 180), rec(TODAY, '13:00', 30)])).toBe(false);
      // A gap just under two hours joins the parts into one block.
      expect(isSplitDay([rec(TODAY, '08:00', 180), rec(TODAY, '12:59', 60)])).toBe(false);
      expect(isSplitDay([rec(TODAY, '08:00', 180)])).toBe(false);
    }],
    ['the busiest weekday needs two weekdays, each seen on two tracked days', () => {
      const mondays = [rec('2026-01-19', '09:00', 60), rec('2026-01-26', '09:00', 120)];
      const tuesdays = [rec('2026-01-20', '09:00', 30), rec('2026-01-27', '09:00', 30)];
      expect(factsOf([...mondays, rec('2026-01-20', '09:00', 300)]).busiestWeekday).toBeNull();
      expect(factsOf([...mondays, ...tuesdays]).busiestWeekday).toEqual({ weekday: 0, name: 'Monday', count: 2, mean: 90 });
    }],
    ['NaN and infinite margins are dropped before the choice', () => {
      const noWeekdays = fiveDays({ weekdaysTracked: 0, weekdaysPossible: 0, steadyWeekdays: 0 });
      expect(marginOf(noWeekdays, 'steady-keeper')).toBeNull();
      const overZero = fiveDays({ weekdaysTracked: 3, weekdaysPossible: 0 });
      expect(marginOf(overZero, 'steady-keeper')).toBeNull();
      for (const facts of [noWeekdays, overZero]) {
        const choice = choosePersona(facts);
        expect([choice.main, ...choice.also].map((p) => p.id)).not.toContain('steady-keeper');
        expect(choice.enoughDays).toBe(true);
      }
    }],
    ['non-finite minutes count as 0', () => {
      const odd = rec(TODAY, '09:00', [['active', 30], ['active', Infinity]], { apps: [['code', Number.NaN], ['mail', 30]] });
      odd.active = Number.NaN;
      odd.duration = Infinity;
      const facts = factsOf([odd, rec(TODAY, '12:00', 20)]);
      expect(facts.totalActive).toBe(50);
      expect(facts.totalTracked).toBe(20);
      expect(facts.apps.map((app) => [app.id, app.percent])).toEqual([['mail', 100]]);
      expect(facts.days).toHaveLength(1);
    }],
    ['no pattern holding over enough days is "own" with enough days', () => {
      const facts = fiveDays({ morningShare: 0.3, weekdaysTracked: 2, medianStretch: 28, pacedDays: 0 });
      expect(choosePersona(facts)).toMatchObject({ main: { id: 'own', rule: null }, also: [], enoughDays: true });
    }],
  ])('%s', (_name, run) => run());
});

describe('the window measures', () => {
  it('reads starts, stretches, pauses, breaks, projects and openers over the tracked days', () => {
    const records = [
      rec(ago(2), '08:00', 50, { project: 'a', apps: [['code', 40], ['slack', 10]] }),
      rec(ago(2), '09:00', 15, { entryType: 'break' }),
      rec(ago(2), '09:15', 30, { project: 'b', apps: [['slack', 30]] }),
      rec(ago(1), '08:30', 60, { project: 'a', apps: [['code', 60]] }),
      rec(ago(0), '10:00', 10, { project: 'a', apps: [['mail', 10]] }),
      // Under 15 active minutes: not a tracked day, yet its time counts in the totals.
      rec(ago(5), '12:00', 10, { project: 'b' }),
      // Outside the window: left out.
      rec(ago(40), '12:00', 300, { project: 'b' }),
    ];
    const facts = factsOf(records, { trackedDays: [ago(30), ago(2), ago(1)] });
    expect(facts.days.map((day) => day.date)).toEqual([ago(2), ago(1)]);
    expect(facts.medianStart).toBe(495);
    expect(facts.medianEnd).toBe(((9 * 60 + 45) + (9 * 60 + 30)) / 2);
    expect(facts.startSpread).toBeNull();
    expect(facts.longest).toEqual({ active: 60, date: ago(1), start: 510 });
    expect(facts.days[0]).toMatchObject({ sessions: 2, breakEntries: 1, projects: ['a', 'b'], projectChanges: 1, pauses: [25] });
    expect(facts.days[0]!.opener).toMatchObject({ appId: 'code', projectId: 'a' });
    expect(facts.totalTracked).toBe(50 + 15 + 30 + 60 + 10 + 10);
    expect(facts.topProject).toEqual({ id: 'a', name: 'Project a', minutes: 120, share: 120 / 160 });
    expect(facts.projectsTouched).toBe(2);
    expect(facts.apps.map((app) => [app.id, app.percent])).toEqual([['code', 67], ['slack', 27], ['mail', 7]]);
    expect(facts.breaksPerDay).toBe(0.5);
  });

  it('names a ritual app once it opens enough days, else a project, and counts notes by their local hour', () => {
    const dates = [ago(6), ago(5), ago(4), ago(3), ago(2)];
    const coded = dates.map((date, n) => rec(date, '09:00', 30, { project: 'p', apps: [[n < 3 ? 'code' : 'mail', 30]] }));
    expect(factsOf(coded).ritual).toEqual({ kind: 'app', id: 'code', name: 'Code', iconKey: null, count: 3, days: 5 });
    const scattered = dates.map((date, n) => rec(date, '09:00', 30, { project: 'p', apps: [[`app${n}`, 30]] }));
    expect(factsOf(scattered).ritual).toEqual({ kind: 'project', id: 'p', name: 'Project p', count: 5, days: 5 });
    expect(factsOf(dates.map((date) => rec(date, '09:00', 30))).ritual).toBeNull();

    const notes = [
      { date: ago(1), noteTime: `${ago(1)}T10:15:00Z` },
      { date: ago(2), noteTime: `${ago(2)}T14:00:00Z` },
      { date: ago(2), noteTime: `${ago(2)}T10:45:00Z` },
      { date: ago(3), noteTime: 'not a time' },
      { date: ago(60), noteTime: `${ago(60)}T14:00:00Z` },
    ];
    expect(factsOf(coded, { notes }).notes).toEqual({ days: 3, total: 4, hour: 10 });
  });

  it('finds the peak over the full 28 days with its app, even when the window is shorter', () => {
    const records = [
      rec(ago(20), '09:00', 60, { apps: [['code', 60]] }),
      rec(ago(3), '09:00', 120, { apps: [['code', 60], ['figma', 60]] }),
      rec(ago(2), '09:30', 90, { apps: [['figma', 90]] }),
    ];
    const facts = factsOf(records, { trackedDays: [ago(3), ago(2)] });
    expect(facts.window.days).toBe(4);
    expect(facts.peak).toMatchObject({ hour: 9, minutes: 270, days: 3, average: 90 });
    expect(facts.peak!.app).toEqual({ id: 'figma', name: 'Figma' });
    expect(factsOf(records.slice(1)).peak).toBeNull();
  });

  it('has the median and linear-quartile spread of the shared helpers', () => {
    expect([median([]), median([3]), median([4, 1, 3]), median([1, 2, 3, 10])]).toEqual([null, 3, 3, 2.5]);
    expect([spread([5]), spread([1, 2, 3, 4]), spread([540, 540, 600, 480, 570, 550, 545])]).toEqual([null, 1.5, 20]);
  });
});
