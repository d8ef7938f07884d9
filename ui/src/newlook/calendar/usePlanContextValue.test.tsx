import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../test/fakeHost';
import { resetBridge } from '../../platform/host';
import type { PlanTask } from '../../services/localDb/plan';
import { toProjectRecord, type ProjectRecord } from '../data/projectModel';
import { planItemsOf } from './calendarModel';
import type { PlanContextValue } from './planContext';
import { NEW_TASK_TITLE, usePlanContextValue } from './usePlanContextValue';

const DAY = '2026-12-17';
const START = '2026-12-17T10:00:00.000Z';
const END = '2026-12-17T11:00:00.000Z';

function taskRow(id: string, over: Record<string, unknown> = {}) {
  return { id, user_id: 'u', project_id: null, title: NEW_TASK_TITLE, done_at: null, estimate_minutes: null, created_at: '', updated_at: '', planned_date: null, start_time: null, end_time: null, status: 'todo', position: 0, ...over };
}

function task(over: Partial<PlanTask>): PlanTask {
  return { id: 't1', projectId: 'p1', title: 'Write', doneAt: null, estimateMinutes: null, createdAt: '', updatedAt: '', plannedDate: DAY, startTime: START, endTime: END, status: 'todo', position: 0, ...over };
}

const project: ProjectRecord = toProjectRecord({ id: 'p1', user_id: 'u', name: 'Writing', color: '#809de0', billing_method: 'none', status: 'active', created_at: '', updated_at: '', synced: 0, sync_version: 1 });

let host: FakeHost;
let calls: Array<[string, Record<string, unknown>]>;
let scheduleFails: boolean;

beforeEach(() => {
  host = new FakeHost('dashboard');
  calls = [];
  scheduleFails = false;
  host.commands.set('create_task_local', (args) => {
    calls.push(['create_task_local', args]);
    return taskRow('new-1', { project_id: args.projectId });
  });
  host.commands.set('schedule_task_local', (args) => {
    calls.push(['schedule_task_local', args]);
    if (scheduleFails) throw new Error('Task slot refused');
    return taskRow(String(args.id), { planned_date: args.plannedDate, start_time: args.startTime, end_time: args.endTime, status: args.status });
  });
});
afterEach(() => {
  resetBridge();
  vi.restoreAllMocks();
});

function mount(tasks: PlanTask[]) {
  const refresh = vi.fn();
  const say = vi.fn();
  const { result } = renderHook(() =>
    usePlanContextValue({ blocks: planItemsOf([], tasks), tasks, active: [project], all: [project], defaultProjectId: 'p1', timeFormat: '24h', say, refresh }),
  );
  return { plan: () => result.current as PlanContextValue, refresh, say };
}

describe('the plan context', () => {
  it('creates a scheduled "New task" in two calls and answers its id, then refetches', async () => {
    const { plan, refresh } = mount([]);
    let id = '';
    await act(async () => {
      id = await plan().createAt(DAY, START, END);
    });
    expect(id).toBe('new-1');
    expect(calls).toEqual([
      ['create_task_local', { title: 'New task', projectId: 'p1', blockId: null, estimateMinutes: null }],
      ['schedule_task_local', { id: 'new-1', plannedDate: DAY, startTime: START, endTime: END, status: 'todo' }],
    ]);
    expect(refresh).toHaveBeenCalled();
  });

  it('rejects to its caller when the schedule fails, leaving the task made without a slot', async () => {
    scheduleFails = true;
    const { plan, refresh } = mount([]);
    await act(async () => {
      await expect(plan().createAt(DAY, START, END)).rejects.toThrow('Task slot refused');
    });
    expect(calls.map(([name]) => name)).toEqual(['create_task_local', 'schedule_task_local']);
    // The refetch brings the unslotted task to the board.
    expect(refresh).toHaveBeenCalled();
  });

  it('ticks and unticks a task item on its own day and slot', async () => {
    const { plan } = mount([task({ status: 'done' }), task({ id: 't2', status: 'doing' })]);
    const [done, doing] = plan().blocks;
    await act(async () => {
      await plan().toggleDone(done!);
      await plan().toggleDone(doing!);
    });
    expect(calls).toEqual([
      ['schedule_task_local', { id: 't1', plannedDate: DAY, startTime: START, endTime: END, status: 'todo' }],
      ['schedule_task_local', { id: 't2', plannedDate: DAY, startTime: START, endTime: END, status: 'done' }],
    ]);
  });

  it('moves a task on its own day with its status; a calendar item is never written', async () => {
    const { plan } = mount([task({ status: 'doing' })]);
    const [item] = plan().blocks;
    await act(async () => {
      await plan().moveTo(item!, '2026-12-17T12:00:00.000Z', '2026-12-17T13:00:00.000Z');
      await plan().moveTo({ ...item!, source: 'calendar', task: null }, START, END);
    });
    expect(calls).toEqual([
      ['schedule_task_local', { id: 't1', plannedDate: DAY, startTime: '2026-12-17T12:00:00.000Z', endTime: '2026-12-17T13:00:00.000Z', status: 'doing' }],
    ]);
  });

  it('schedules a dropped task on the day dropped on; an unknown id makes no call', async () => {
    const { plan, refresh } = mount([task({ id: 'loose', plannedDate: null, startTime: null, endTime: null, status: 'doing' })]);
    await act(async () => {
      await plan().dropTask('gone', '2026-12-18', START, END);
    });
    expect(calls).toEqual([]);
    expect(refresh).not.toHaveBeenCalled();
    await act(async () => {
      await plan().dropTask('loose', '2026-12-18', START, END);
    });
    expect(calls).toEqual([['schedule_task_local', { id: 'loose', plannedDate: '2026-12-18', startTime: START, endTime: END, status: 'doing' }]]);
  });

  it('answers the stored projects, "Unassigned" for anything else, and keeps the editor target', () => {
    const { plan } = mount([]);
    expect(plan().projects.map((p) => [p.id, p.name, p.status])).toEqual([['p1', 'Writing', 'active']]);
    expect(plan().projectOf('p1').name).toBe('Writing');
    expect(plan().projectOf(null)).toMatchObject({ id: 'unassigned', name: 'Unassigned' });
    expect(plan().projectOf('gone').name).toBe('Unassigned');
    const target = { blockId: 't1', anchor: { left: 1, top: 2, width: 3, height: 4 }, focusTitle: true, date: DAY };
    act(() => plan().setEditor(target));
    expect(plan().editor).toEqual(target);
  });
});
