import { describe, expect, it } from 'vitest';
import type { PlanBlock, PlanTask } from '../../services/localDb/plan';
import { itemsOfDay } from './planGeometry';
import {
  backToToday,
  calendarBody,
  defaultProjectId,
  exportFileName,
  planItemsOf,
  plannedMinutesShown,
  projectFilterOptions,
  shownSessions,
  totalsLine,
  totalsSide,
  type BodyInput,
  type SearchableSession,
} from './calendarModel';
import { initialCalendarState } from './CalendarPage/calendarState';

// A Thursday, so its week runs from the Monday three days before.
const THURSDAY = '2026-12-17';
const iso = (day: string, hhmm: string) => new Date(`${day}T${hhmm}:00`).toISOString();

function task(over: Partial<PlanTask>): PlanTask {
  return {
    id: 't', projectId: null, title: 'Task', doneAt: null, estimateMinutes: null, createdAt: '', updatedAt: '',
    plannedDate: null, startTime: null, endTime: null, status: 'todo', position: 0, ...over,
  };
}

function block(over: Partial<PlanBlock>): PlanBlock {
  return { id: 'b', projectId: null, title: 'Block', startTime: iso(THURSDAY, '09:00'), endTime: iso(THURSDAY, '10:00'), source: 'calendar', tasks: [], createdAt: '', updatedAt: '', ...over };
}

describe('plan items', () => {
  const items = planItemsOf(
    [block({ id: 'feed', title: 'Standup' }), block({ id: 'mine', source: 'zendaro' })],
    [
      task({ id: 'slotted', plannedDate: THURSDAY, startTime: iso(THURSDAY, '11:00'), endTime: iso(THURSDAY, '12:00') }),
      task({ id: 'day-only', plannedDate: THURSDAY }),
      task({ id: 'no-day', startTime: iso(THURSDAY, '11:00'), endTime: iso(THURSDAY, '12:00') }),
      task({ id: 'late', plannedDate: THURSDAY, startTime: iso(THURSDAY, '23:00'), endTime: iso('2026-12-18', '01:00') }),
    ],
  );

  it('keeps calendar blocks first, read-only, then tasks with a day and a slot; app blocks never', () => {
    expect(items.map((item) => [item.id, item.source, item.task?.id ?? null])).toEqual([
      ['feed', 'calendar', null],
      ['slotted', 'zendaro', 'slotted'],
      ['late', 'zendaro', 'late'],
    ]);
    expect(items[1]).toMatchObject({ feedId: null, externalId: null, tasks: [] });
  });

  it('draws a slot across midnight on both days it touches', () => {
    expect(itemsOfDay(items, THURSDAY).map((item) => item.id)).toContain('late');
    expect(itemsOfDay(items, '2026-12-18').map((item) => item.id)).toEqual(['late']);
    expect(plannedMinutesShown(items, 'Day', '2026-12-18')).toBe(60);
    expect(plannedMinutesShown(items, 'Week', THURSDAY)).toBe(60 + 60 + 120);
  });
});

describe('defaultProjectId', () => {
  const real = new Set(['p1', 'p2', 'p3']);
  const base = { tracking: false, trackedProjectId: null, sessions: [], active: [{ id: 'p3' }], isReal: (id: string) => real.has(id) };
  it.each([
    ['the tracked real project', { tracking: true, trackedProjectId: 'p1', sessions: [{ projectId: 'p2' }] }, 'p1'],
    ['tracking Unassigned falls to the latest session', { tracking: true, trackedProjectId: 'unassigned', sessions: [{ projectId: 'p2' }] }, 'p2'],
    ['the latest session with a real project', { sessions: [{ projectId: 'p1' }, { projectId: 'p2' }, { projectId: 'unassigned' }, { projectId: 'gone' }] }, 'p2'],
    ['the first active project', { sessions: [{ projectId: 'unassigned' }] }, 'p3'],
    ['none', { active: [] }, null],
  ])('%s', (_, over, expected) => {
    expect(defaultProjectId({ ...base, ...over })).toBe(expected);
  });
});

describe('shown sessions', () => {
  const session = (id: string, date: string, over: Partial<SearchableSession> = {}): SearchableSession & { id: string } => ({
    id, date, projectId: 'p1', title: 'Session', projectName: 'Writing', apps: [], notes: [], ...over,
  });
  const sessions = [
    session('mon', '2026-12-14', { title: 'Morning pages' }),
    session('thu', THURSDAY, { apps: [{ id: 'com.slack', name: 'Slack' }] }),
    session('thu-free', THURSDAY, { projectId: 'unassigned', projectName: 'Unassigned', notes: [{ note: { text: 'Called the PRINTER' } }] }),
    session('sun', '2026-12-20', { projectId: 'p2', projectName: 'Site Audit' }),
    session('next-mon', '2026-12-21'),
  ];
  const ids = (filter: Partial<Parameters<typeof shownSessions>[1]>) =>
    shownSessions(sessions, { view: 'Day', date: THURSDAY, project: 'all', query: '', ...filter }).map((s) => s.id);

  it.each([
    ['Day: the date field alone', {}, ['thu', 'thu-free']],
    ['Week: Monday to Sunday', { view: 'Week' as const }, ['mon', 'thu', 'thu-free', 'sun']],
    ['a project', { view: 'Week' as const, project: 'p2' }, ['sun']],
    ['Unassigned keeps sessions without a project', { project: 'unassigned' }, ['thu-free']],
    ['by title', { view: 'Week' as const, query: 'morning' }, ['mon']],
    ['by project name', { view: 'Week' as const, query: 'site aud' }, ['sun']],
    ['by app id', { query: 'com.slack' }, ['thu']],
    ['by app name, trimmed and lower-cased', { query: '  SLACK ' }, ['thu']],
    ['by note text', { query: 'printer' }, ['thu-free']],
    ['as plain text, no pattern', { view: 'Week' as const, query: '.*' }, []],
  ])('%s', (_, filter, expected) => {
    expect(ids(filter)).toEqual(expected);
  });
});

describe('project filter options', () => {
  it('lists active projects and the week’s own in list order, then Unassigned', () => {
    const projects = [
      { id: 'a', name: 'Archived, used', color: '#111', appStatus: 'archived' },
      { id: 'b', name: 'Active', color: '#222', appStatus: 'active' },
      { id: 'c', name: 'Archived, unused', color: '#333', appStatus: 'archived' },
      { id: 'd', name: 'Done, used', color: '#444', appStatus: 'completed' },
    ];
    const options = projectFilterOptions(projects, [{ projectId: 'd' }, { projectId: 'a' }, { projectId: 'unassigned' }], { id: 'unassigned', name: 'Unassigned', color: '#99958e' });
    expect(options.map((o) => o.name)).toEqual(['All projects', 'Archived, used', 'Active', 'Done, used', 'Unassigned']);
    expect(options[0]!.id).toBe('all');
  });
});

describe('totals line', () => {
  const shown = [{ duration: 60.4 }, { duration: 4.6 }];
  it.each([
    ['reading', { reading: true }, 'Reading your sessions…'],
    ['one session', { shown: [{ duration: 65 }] }, '1h 5m tracked · 1 session'],
    ['hidden ones', { hidden: 2 }, '1h 5m tracked · 2 sessions · 2 under a minute, not drawn'],
    ['planned outside List', { plannedMinutes: 45 }, '1h 5m tracked · 2 sessions · 45m planned'],
    ['no planned in List', { view: 'List' as const, plannedMinutes: 45 }, '1h 5m tracked · 2 sessions'],
  ])('%s', (_, over, expected) => {
    expect(totalsLine({ reading: false, shown, hidden: 0, view: 'Day', plannedMinutes: 0, ...over })).toBe(expected);
  });

  it('says what the view covers beside it', () => {
    expect(totalsSide('Week', THURSDAY, THURSDAY)).toBe('Your week, at a glance');
    expect(totalsSide('Day', THURSDAY, THURSDAY)).toBe('Today’s sessions');
    expect(totalsSide('List', '2026-12-14', THURSDAY)).toBe('Monday 14 December');
  });
});

describe('what the body shows', () => {
  const base: BodyInput = {
    view: 'Day', date: THURSDAY, today: THURSDAY, loading: false, error: false, loaded: 0, onDays: 0, shown: 0, hidden: 0, tracking: false, planned: false,
  };
  const PAST_MONDAY = '2026-12-07';
  it.each([
    ['the board', { view: 'Board' as const, loading: true }, { kind: 'board' }],
    ['loading', { loading: true, error: true }, { kind: 'loading' }],
    ['a read error with nothing loaded', { error: true }, { kind: 'error' }],
    ['a read error keeps loaded sessions', { error: true, loaded: 3, onDays: 1, shown: 1 }, { kind: 'grid' }],
    ['a past empty week', { view: 'Week' as const, date: PAST_MONDAY }, { title: 'Nothing tracked this week', action: 'back-to-today' }],
    ['a past empty day', { date: PAST_MONDAY }, { title: 'Nothing tracked on this day', text: 'Pick another date, or go back to today.', action: 'back-to-today' }],
    ['a past empty week with plan items', { view: 'Week' as const, date: PAST_MONDAY, planned: true }, { kind: 'grid' }],
    ['the current empty week', { view: 'Week' as const, date: '2026-12-14' }, { kind: 'grid' }],
    ['a future Day', { date: '2026-12-19' }, { kind: 'grid' }],
    ['the same future day in List', { view: 'List' as const, date: '2026-12-19' }, { title: 'This day hasn’t happened yet', action: 'back-to-today' }],
    ['today in List, not tracking', { view: 'List' as const }, { title: 'Nothing tracked on this day', action: 'start-tracking' }],
    ['today in List, tracking', { view: 'List' as const, tracking: true }, { title: 'Nothing tracked on this day', action: null }],
    ['only short sessions in List', { view: 'List' as const, loaded: 2, onDays: 2, shown: 2, hidden: 2 }, { title: 'Only sessions under a minute', text: '2 sessions under a minute: too short to draw, still counted in the total.', action: null }],
    ['one short session on a past Day', { date: PAST_MONDAY, loaded: 1, onDays: 1, shown: 1, hidden: 1 }, { text: '1 session under a minute: too short to draw, still counted in the total.' }],
    ['only short sessions today in Day view', { loaded: 1, onDays: 1, shown: 1, hidden: 1 }, { kind: 'grid' }],
    ['filters hiding all', { view: 'List' as const, loaded: 4, onDays: 4 }, { title: 'No matching sessions', text: 'Try another app, session name or project.', action: 'clear-filters' }],
    ['sessions in List', { view: 'List' as const, loaded: 1, onDays: 1, shown: 1 }, { kind: 'table' }],
  ])('%s', (_, over, expected) => {
    const body = calendarBody({ ...base, ...over });
    if ('kind' in expected) expect(body).toEqual(expected);
    else {
      expect(body.kind).toBe('empty');
      expect(body.kind === 'empty' && body.empty).toMatchObject(expected);
    }
  });
});

describe('export and going back', () => {
  it('names the file after the Monday in Week view, the day otherwise', () => {
    expect(exportFileName('Week', THURSDAY)).toBe('zendaro-sessions-2026-12-14.csv');
    expect(exportFileName('List', THURSDAY)).toBe(`zendaro-sessions-${THURSDAY}.csv`);
  });

  it('"Back to today" clears the query and the project, and keeps the view and panels', () => {
    const state = { ...initialCalendarState('2026-12-01'), view: 'Week' as const, project: 'p1', query: 'slack', filtersOpen: true };
    expect(backToToday(state, THURSDAY)).toEqual({ ...state, date: THURSDAY, project: 'all', query: '' });
  });
});
