import { describe, expect, it } from 'vitest';
import type { PlanTask } from '../../services/localDb/plan';
import { columnTasks, dayChange, dayChoiceOf, dropChange, newTaskProject, renamedTitle, statusChange, tickStatus } from './boardRules';

const task = (id: string, over: Partial<PlanTask> = {}): PlanTask => ({
  id, projectId: null, title: id, doneAt: null, estimateMinutes: null, createdAt: '', updatedAt: '',
  plannedDate: null, startTime: null, endTime: null, status: 'todo', position: 0, ...over,
});

const TODAY = '2026-12-14';
const TOMORROW = '2026-12-15';
const tasks = [
  task('a', { projectId: 'site' }),
  task('b', { projectId: 'app', status: 'doing' }),
  task('c', { status: 'done' }),
  task('d', { projectId: 'site', status: 'doing' }),
  task('e', { projectId: 'site' }),
];

describe('columns', () => {
  it.each([
    ['all', { todo: ['a', 'e'], doing: ['b', 'd'], done: ['c'] }],
    ['site', { todo: ['a', 'e'], doing: ['d'], done: [] }],
    ['unassigned', { todo: [], doing: [], done: [] }],
  ])('with the filter %s each column lists its status in the loaded order', (filter, expected) => {
    const ids = (status: 'todo' | 'doing' | 'done') => columnTasks(tasks, status, filter).map((t) => t.id);
    expect({ todo: ids('todo'), doing: ids('doing'), done: ids('done') }).toEqual(expected);
  });
});

describe('status changes', () => {
  it.each([
    ['todo', 'done'],
    ['doing', 'done'],
    ['done', 'todo'],
  ] as const)('a tick of %s gives %s', (from, to) => expect(tickStatus(from)).toBe(to));

  it('keeps the day and slot, and asks nothing for the same status', () => {
    const planned = task('p', { plannedDate: TODAY, startTime: '2026-12-14T09:00:00.000Z', endTime: '2026-12-14T10:00:00.000Z' });
    expect(statusChange(planned, 'doing')).toEqual({
      id: 'p', plannedDate: TODAY, startTime: '2026-12-14T09:00:00.000Z', endTime: '2026-12-14T10:00:00.000Z', status: 'doing',
    });
    expect(statusChange(planned, 'todo')).toBeNull();
  });

  it.each([
    ['a drop on the own column is taken with no call', 'b', 'doing', true, null],
    ['a drop of an unknown id is left alone', 'gone', 'done', false, null],
    ['a drop on another column moves it', 'a', 'doing', true, 'doing'],
  ] as const)('%s', (_name, id, status, found, called) => {
    const { task: hit, call } = dropChange(tasks, id, status);
    expect(Boolean(hit)).toBe(found);
    expect(call?.status ?? null).toBe(called);
  });

  it('finds a dropped task among all loaded tasks, not only the filtered ones', () => {
    expect(columnTasks(tasks, 'doing', 'site').map((t) => t.id)).not.toContain('b');
    expect(dropChange(tasks, 'b', 'done').call?.id).toBe('b');
  });
});

describe('the project of a new task', () => {
  const active = [{ id: 'site' }, { id: 'app' }];
  it.each([
    ['the board filter wins', 'app', 'site', active, 'app'],
    ['the last project while active', 'all', 'app', active, 'app'],
    ['the first active once the last is archived or deleted', 'all', 'old', active, 'site'],
    ['the first active with nothing stored', 'all', null, active, 'site'],
    ['none without active projects', 'all', 'old', [], null],
  ] as const)('%s', (_name, filter, last, list, expected) => {
    expect(newTaskProject(filter, last, list)).toBe(expected);
  });
});

describe('the popover day buttons', () => {
  it.each([
    ['no day', null, 'none'],
    ['today', TODAY, 'today'],
    ['tomorrow', TOMORROW, 'tomorrow'],
    ['three days ahead', '2026-12-17', null],
  ])('for %s the checked choice is %s', (_name, day, expected) => {
    expect(dayChoiceOf(day, TODAY, TOMORROW)).toBe(expected);
  });

  const slotted = task('s', { plannedDate: TODAY, startTime: '2026-12-14T09:00:00.000Z', endTime: '2026-12-14T10:00:00.000Z', status: 'doing' });

  it('moving a slotted task from today to tomorrow clears the slot and keeps the status', () => {
    expect(dayChange(slotted, 'tomorrow', TODAY, TOMORROW)).toEqual({ id: 's', plannedDate: TOMORROW, startTime: null, endTime: null, status: 'doing' });
  });

  it('"No date" unplans it; the current choice asks nothing', () => {
    expect(dayChange(slotted, 'none', TODAY, TOMORROW)).toMatchObject({ plannedDate: null, startTime: null, endTime: null });
    expect(dayChange(slotted, 'today', TODAY, TOMORROW)).toBeNull();
  });

  it('"Today" on a task three days ahead plans it today without a slot', () => {
    const ahead = task('f', { plannedDate: '2026-12-17', startTime: '2026-12-17T09:00:00.000Z', endTime: '2026-12-17T09:30:00.000Z' });
    expect(dayChange(ahead, 'today', TODAY, TOMORROW)).toEqual({ id: 'f', plannedDate: TODAY, startTime: null, endTime: null, status: 'todo' });
  });
});

describe('renaming', () => {
  it.each([
    ['the same text', 'Brief', 'Brief', null],
    ['the same text with spaces', '  Brief ', 'Brief', null],
    ['blanks', '   ', 'Brief', null],
    ['a new name, trimmed', ' Plan ', 'Brief', 'Plan'],
    ['a name over 200 characters, cut', 'x'.repeat(230), 'Brief', 'x'.repeat(200)],
  ])('%s', (_name, draft, current, expected) => expect(renamedTitle(draft, current)).toBe(expected));
});
