import { Profiler } from 'react';
import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MetricsRow } from '../kit/controls';
import { clockStore, INITIAL_CLOCK, INITIAL_SESSION, sessionStore } from '../data/liveStores';
import { setProjects } from '../data/projectModel';
import { projectRow, record } from '../reports/panels/panelFixtures';
import { appsFooter, peakRange } from './homeCards';
import { HomeBreakdown, HomeHero } from './homeHero';
import { appCaption, focusSessionCounts, goalText, liveTotals, projectSlices, recentSessions, sessionHeadline, timeLeftText, trendPoints } from './homeModel';
import { donutLabel, donutSlices, ProjectDonut } from './ProjectDonut';
import type { CheckInSpan } from '../../services/timeline/checkInSpans';

const DAY = '2026-03-10';
const COLORS = ['#e9a45a', '#809de0', '#60bb98', '#c77d4c', '#b07cc6', '#d4a017'];

beforeEach(() => {
  setProjects(COLORS.map((color, i) => projectRow(`p${i + 1}`, `Project ${i + 1}`, color)));
  if (!window.matchMedia) Object.defineProperty(window, 'matchMedia', { configurable: true, writable: true, value: () => null });
  // Reduced motion: the figures show their values at once.
  vi.spyOn(window, 'matchMedia').mockImplementation(
    (query: string) => ({ matches: query.includes('reduce'), media: query, addEventListener() {}, removeEventListener() {} }) as unknown as MediaQueryList,
  );
});

afterEach(() => {
  vi.restoreAllMocks();
  clockStore.set(INITIAL_CLOCK);
  sessionStore.set(INITIAL_SESSION);
  setProjects([]);
});

describe('project slices', () => {
  it('keep four of six projects and fold the rest into "Other projects", while the centre counts six', () => {
    const totals = Object.fromEntries(COLORS.map((_, i) => [`p${i + 1}`, (60 - i * 5) * 60 + 59]));
    const { slices, count } = projectSlices(totals);
    expect(count).toBe(6);
    const donut = donutSlices(slices);
    expect(donut.map((slice) => [slice.name, slice.minutes])).toEqual([
      ['Project 1', 60], ['Project 2', 55], ['Project 3', 50], ['Project 4', 45], ['Other projects', 40 + 35],
    ]);
    expect(donut[4]!.color).toBe('#99958e');
    expect(donut[4]!.project).toBeNull();
    expect(donutLabel(donut)).toMatch(/^Time by project: Project 1 1 hour, Project 2 55 minutes, /);
  });

  it('put a deleted or unknown project under Unassigned and drop slices under a minute', () => {
    const { slices, count } = projectSlices({ p1: 600, gone: 1200, unassigned: 60, p2: 59, p3: Number.NaN });
    expect(slices).toEqual([{ id: 'unassigned', minutes: 21 }, { id: 'p1', minutes: 10 }]);
    expect(count).toBe(1);
  });

  it('compare by whole minutes, whatever the order of the ids', () => {
    expect(projectSlices({ p1: 61, p2: 130 }).key).toBe(projectSlices({ p2: 179, p1: 119 }).key);
    expect(projectSlices({ p1: 61 }).key).not.toBe(projectSlices({ p1: 120 }).key);
  });

  it('read the live totals as whole minutes', () => {
    expect(liveTotals({ totalSeconds: 3599, activeToday: 119, idleToday: Number.NaN, breakToday: -5 })).toEqual({ total: 59, active: 1, idle: 0, break: 0 });
  });
});

describe('recent sessions', () => {
  const at = (start: string, duration: number, extra = {}) => ({ ...record({ id: start, date: DAY, start, duration }), ...extra });

  it('say only short sessions were tracked when two of 30 s are all there is', () => {
    const recent = recentSessions([at('09:00', 0.5), at('10:00', 0.5)]);
    expect(recent.rows).toEqual([]);
    expect(recent.footer).toBe('No sessions of a minute yet · 2 under a minute not shown');
  });

  it.each([
    [[], 'No sessions yet today'],
    [['09:00'], '1 session'],
    [['09:00', '10:00', '11:00'], '3 sessions'],
    [['09:00', '10:00', '11:00', '12:00'], '3 of 4 sessions'],
  ])('footer for %j', (starts, footer) => {
    expect(recentSessions(starts.map((start) => at(start, 20))).footer).toBe(footer);
  });

  it('show the latest first and count a hidden one', () => {
    const recent = recentSessions([at('09:00', 20), at('12:00', 20), at('10:00', 0.2), at('11:00', 30)]);
    expect(recent.rows.map((r) => r.start)).toEqual(['12:00', '11:00', '09:00']);
    expect(recent.footer).toBe('3 sessions · 1 under a minute not shown');
  });

  it('head a session by its latest check-in with text, trimmed, else by its title', () => {
    const session = at('09:00', 60, { title: 'Figma' });
    const span = (id: string, atMs: number, text: string, kind: 'check_in' | 'manual' = 'check_in') =>
      ({ note: { id, noteTime: '', text }, id, kind, atMs, homeId: session.entryId, projectId: null, startMs: atMs - 600_000, endMs: atMs, bound: 'interval' }) as CheckInSpan<{ id: string; noteTime: string; text: string }>;
    const spans = [span('a', session.startMs + 20 * 60_000, '  Drafted the brief '), span('b', session.startMs + 40 * 60_000, '   '), span('c', session.startMs + 50 * 60_000, 'A plain note', 'manual')];
    expect(sessionHeadline(session, spans)).toEqual({ title: 'Drafted the brief', description: 'Drafted the brief', fromNote: true });
    expect(sessionHeadline(session, [])).toEqual({ title: 'Figma', fromNote: false });
  });

  it('count focus sessions and their long blocks, leaving out breaks, short and idle-only ones', () => {
    const counts = focusSessionCounts([
      record({ id: 'long', date: DAY, duration: 60, active: 50 }),
      record({ id: 'short', date: DAY, duration: 20 }),
      { ...record({ id: 'pause', date: DAY, duration: 15 }), entryType: 'break' },
      record({ id: 'idle', date: DAY, duration: 30, active: 0 }),
      record({ id: 'tiny', date: DAY, duration: 0.5 }),
    ]);
    expect(counts).toEqual({ count: 2, blockMinutes: 50 });
  });
});

describe('texts', () => {
  it('trend points: flat at 16 for equal values, one point for one value, none for none', () => {
    expect(trendPoints([3, 3, 3, 3, 3, 3, 3])).toBe('0,16 12,16 24,16 36,16 48,16 60,16 72,16');
    expect(trendPoints([0, 10, 5])).toBe('0,29 36,4 72,16.5');
    expect(trendPoints([5])).toBe('0,16');
    expect(trendPoints([])).toBe('');
  });

  it('a single value draws no trend line', () => {
    render(<MetricsRow items={[{ tone: 'productive', icon: null, label: 'Active', value: '1m', trend: trendPoints([5]) }, { tone: 'idle', icon: null, label: 'Idle', value: '0m', trend: trendPoints([1, 2]) }]} />);
    expect(screen.getAllByRole('img', { name: 'Trend over the last seven days' })).toHaveLength(1);
  });

  it.each([
    [8 * 3600, 8 * 3600 + 600, 'Goal reached. Well burned.'],
    [8 * 3600, 6 * 3600, '2h 0m left today'],
    [8 * 3600, 5 * 3600 + 55 * 60, '2h 5m left today'],
    [8 * 3600, 7 * 3600 + 15 * 60, '45m left today'],
  ])('a goal of %i s with %i s tracked reads "%s"', (goal, total, text) => {
    expect(timeLeftText(goal, total)).toBe(text);
  });

  it.each([[28_800, '8h'], [27_000, '7h 30m'], [2_700, '45m'], [10, '1m']])('a goal of %i s is "%s"', (seconds, text) => {
    expect(goalText(seconds)).toBe(text);
  });

  it.each([
    [9, '24h', '09:00\u201311:00'],
    [22, '24h', '22:00\u201324:00'],
    [23, '24h', '23:00\u201301:00'],
    [23, '12h', '11:00 PM\u20131:00 AM'],
  ] as const)('the peak from hour %i in %s reads %s', (hour, format, text) => {
    expect(peakRange(hour, format)).toBe(text);
  });

  it('caption an app by its category, else by its share, else as opened', () => {
    expect(appCaption({ minutes: 30, category: 'Design' }, 90)).toBe('Design');
    expect(appCaption({ minutes: 30, category: 'Uncategorized' }, 90)).toBe("33% of today's active time");
    expect(appCaption({ minutes: 0, category: '' }, 0)).toBe('Opened today');
  });

  it.each([
    [[60, 20, 10, 5], false, '+ Notes · 5m'],
    [[60, 20, 10, 5, 4, 3], false, '+ 3 more · 12m'],
    [[60, 20], false, '2 applications today'],
    [[0.4], false, '1 application today'],
    [[], false, 'No applications yet today'],
    [[], true, null],
  ])('the Applications footer for %j (loading %s)', (minutes, loading, footer) => {
    const names = ['Firefox', 'Code', 'Figma', 'Notes', 'Mail', 'Slack'];
    expect(appsFooter({ apps: minutes.map((m, i) => ({ name: names[i]!, minutes: m })), loading })).toBe(footer);
  });
});

describe('the hero', () => {
  it('reaches the goal at 8 h 10 m of 8 h with the bar full', () => {
    sessionStore.update({ goalSeconds: 8 * 3600, tracking: true });
    clockStore.update({ totalSeconds: 8 * 3600 + 600, goalPct: 100 });
    render(<HomeHero onProjects={() => {}} />);
    expect(screen.getByText('Goal reached. Well burned.')).toBeTruthy();
    expect(screen.getByRole('progressbar', { name: 'Daily goal' }).getAttribute('aria-valuenow')).toBe('100');
    expect(screen.getByText('Tracking')).toBeTruthy();
    expect(screen.getByTestId('home-total').textContent).toBe('8h 10m 00s');
  });
});

describe('renders under a ticking clock', () => {
  it('the breakdown and the donut once per whole minute, the hero every second', () => {
    const commits = { hero: 0, breakdown: 0, donut: 0 };
    const count = (name: keyof typeof commits) => () => void (commits[name] += 1);
    const week = { start: '2026-03-04', end: DAY };
    const none: never[] = [];
    clockStore.set({ ...INITIAL_CLOCK, totalSeconds: 30, activeToday: 30, projectTotals: { p1: 30 } });
    render(
      <>
        <Profiler id="hero" onRender={count('hero')}>
          <HomeHero onProjects={() => {}} />
        </Profiler>
        <Profiler id="breakdown" onRender={count('breakdown')}>
          <HomeBreakdown weekRecords={none} todayRecords={none} range={week} />
        </Profiler>
        <Profiler id="donut" onRender={count('donut')}>
          <ProjectDonut onProject={() => {}} />
        </Profiler>
      </>,
    );
    const start = { ...commits };
    // 150 ticks from 30 s: the whole minutes change at 60, 120 and 180 s.
    for (let s = 31; s <= 180; s++) {
      act(() => clockStore.update({ totalSeconds: s, activeToday: s, projectTotals: { p1: s }, clock: `14:0${Math.floor(s / 60)}` }));
    }
    expect(commits.hero - start.hero).toBe(150);
    expect(commits.breakdown - start.breakdown).toBe(3);
    expect(commits.donut - start.donut).toBe(3);
    expect(screen.getByRole('img', { name: 'Time by project: Project 1 3 minutes' })).toBeTruthy();
  });
});
