// @vitest-environment node
import { afterEach, describe, expect, it } from 'vitest';
import { FakeHost } from '../../test/fakeHost';
import { resetBridge } from '../../platform/host';
import { DATA_CHANGED_EVENT } from '../../services/dataChanged';
import { createTask, deleteTask, getPlanBlocksRange, getTasks, scheduleTask, toPlanTask } from '../../services/localDb/plan';
import {
  UNASSIGNED_PROJECT,
  billableMinutes,
  clientInitials,
  hourlyRateOf,
  projectById,
  setBillingSettings,
  setClients,
  setProjects,
  toClientRecord,
} from './projectModel';
import { clockStore, createLiveStore, INITIAL_CLOCK, perKeyEqual, sessionStore, shallowEqual } from './liveStores';

afterEach(() => resetBridge());

describe('task rows', () => {
  it.each([
    ['paused with a done time', { status: 'paused', done_at: '2026-01-12T10:00:00.000Z' }, 'done'],
    ['paused without a done time', { status: 'paused' }, 'todo'],
    ['doing stays doing, even when done', { status: 'doing', done_at: '2026-01-12T10:00:00.000Z' }, 'doing'],
    ['done stays done', { status: 'done' }, 'done'],
  ])('%s reads as %s', (_name, row, status) => {
    expect(toPlanTask({ id: 't', title: 'T', ...row }).status).toBe(status);
  });

  it('maps snake_case rows with empty optional values as none and position 0', () => {
    expect(toPlanTask({ id: 't', project_id: '', title: 'Write', planned_date: '2026-01-12', start_time: '', estimate_minutes: 25 })).toMatchObject({
      projectId: null, plannedDate: '2026-01-12', startTime: null, endTime: null, estimateMinutes: 25, position: 0,
    });
  });
});

describe('planner commands', () => {
  it('reads blocks and tasks, sends missing optionals as null, broadcasts "plan" after a write', async () => {
    const host = new FakeHost('dashboard');
    host.commands.set('get_plan_blocks_range_local', () => [{ id: 'b', source: 'google', tasks: [{ id: 't', status: 'x' }] }, { id: 'c', source: 'calendar' }]);
    host.commands.set('get_tasks_local', () => [{ id: 't1', title: 'One' }]);
    host.commands.set('create_task_local', (args) => ({ id: 'new', title: args.title }));
    host.commands.set('schedule_task_local', () => {
      throw new Error('Task not found.');
    });
    const blocks = await getPlanBlocksRange('2026-01-12', '2026-01-18');
    expect(blocks.map((b) => b.source)).toEqual(['zendaro', 'calendar']);
    expect(blocks[0]!.tasks[0]!.status).toBe('todo');
    expect((await getTasks())[0]!.title).toBe('One');
    expect(await createTask({ title: 'Plan' })).toMatchObject({ id: 'new', title: 'Plan' });
    expect(host.invoked('create_task_local')[0]!.args).toEqual({ title: 'Plan', projectId: null, blockId: null, estimateMinutes: null });
    expect(host.invoked('get_tasks_local')[0]!.args).toEqual({});
    expect(host.emitted(DATA_CHANGED_EVENT).map((m) => m.payload)).toEqual([{ kind: 'plan' }]);
    await expect(scheduleTask({ id: 'x', plannedDate: null, startTime: null, endTime: null, status: 'todo' })).rejects.toThrow('Task not found.');
    await expect(deleteTask('x')).rejects.toThrow('Command delete_task_local not found');
    expect(host.emitted(DATA_CHANGED_EVENT)).toHaveLength(1);
  });
});

describe('project and client records', () => {
  const row = (over: Record<string, unknown>) => ({
    id: 'p', user_id: 'u', name: 'Site', color: '#123456', billing_method: 'hourly', rate: 80, status: 'active',
    created_at: '2026-01-12T10:00:00.000Z', updated_at: '', ...over,
  });

  it('maps billing, colour, status and the known client', () => {
    setClients([{ id: 'c1', user_id: 'u', name: 'Acme Corp', status: 'active', created_at: 'bad' }]);
    const [hourly, fixed, other, system] = setProjects(
      [
        row({ client_id: 'c1' }),
        row({ id: 'f', billing_method: 'fixed', rate: 1200, color: '', status: 'archived', archived_at: '2026-02-01T10:00:00.000Z', client_id: 'gone' }),
        row({ id: 'o', billing_method: 'retainer', rate: 'abc' }),
        row({ id: 's', status: 'system' }),
      ],
      'EUR',
    );
    expect(hourly).toMatchObject({ billing: 'hourly', rate: 80, fee: 0, currency: 'EUR', clientId: 'c1', client: 'Acme Corp', created: '2026-01-12', real: true, status: 'Active' });
    expect(fixed).toMatchObject({ billing: 'fixed', rate: 0, fee: 1200, color: '#99958e', status: 'Archived', archived: '2026-02-01', clientId: null, client: null });
    expect(other).toMatchObject({ billing: 'none', rate: 0, fee: 0 });
    expect(system).toMatchObject({ status: 'Active', appStatus: 'system' });
    expect(hourlyRateOf('p')).toBe(80);
    expect(hourlyRateOf('f')).toBe(0);
    expect(projectById('')).toBe(UNASSIGNED_PROJECT);
    expect(projectById('missing')).toMatchObject({ id: 'unassigned', name: 'Unassigned', real: false, appStatus: 'unassigned' });
  });

  it('maps clients: rate above 0, archived day only for archived clients, initials', () => {
    expect(toClientRecord({ id: 'c', user_id: 'u', name: 'Acme', default_rate: -5, status: 'active', archived_at: '2026-01-01T00:00:00Z' })).toMatchObject({
      rate: 0, status: 'Active', archived: null, contact: '', email: '', notes: '', initials: 'AC',
    });
    expect(toClientRecord({ id: 'c', user_id: 'u', name: 'x', default_rate: 40, status: 'archived', archived_at: '2026-01-01T12:00:00Z' })).toMatchObject({
      rate: 40, status: 'Archived', archived: '2026-01-01',
    });
  });

  it.each([
    ['Acme', 'AC'], ['  blue  sky studio ', 'BS'], ['9Lives', '9L'], ['(ok) go', 'OG'], ['', ''], ['Ölmühle', 'ÖL'],
  ])('client initials of %j are %j', (name, initials) => {
    expect(clientInitials(name)).toBe(initials);
  });

  it('bills idle minutes unless the profile says not to', () => {
    setBillingSettings({});
    expect(billableMinutes({ active: 30, idle: 10 })).toBe(40);
    setBillingSettings({ billIdle: false });
    expect(billableMinutes({ active: 30, idle: 10 })).toBe(30);
    setBillingSettings({ billIdle: true });
  });
});

describe('live stores', () => {
  it('a shallow-equal set notifies nobody; a changed key notifies once', () => {
    const store = createLiveStore({ a: 1, list: [1] }, shallowEqual);
    const seen: number[] = [];
    const stop = store.subscribe(() => seen.push(store.get().a));
    const list = store.get().list;
    store.set({ a: 1, list });
    store.update({ a: 1 });
    store.update({ a: 2 });
    stop();
    store.update({ a: 3 });
    expect(seen).toEqual([2]);
    expect(store.get().a).toBe(3);
  });

  it('the clock store compares nested objects one level deep; the session store compares by identity', () => {
    let clockCalls = 0;
    let sessionCalls = 0;
    const stopClock = clockStore.subscribe(() => clockCalls++);
    const stopSession = sessionStore.subscribe(() => sessionCalls++);
    clockStore.set({ ...INITIAL_CLOCK, projectTotals: {}, context: { ...INITIAL_CLOCK.context } });
    sessionStore.update({ projects: [] });
    expect([clockCalls, sessionCalls]).toEqual([0, 1]);
    clockStore.update({ projectTotals: { p1: 60 } });
    clockStore.update({ projectTotals: { p1: 60 } });
    clockStore.update({ context: { ...INITIAL_CLOCK.context, total: '1m' } });
    expect(clockCalls).toBe(2);
    stopClock();
    stopSession();
    expect(perKeyEqual({ a: { b: { c: 1 } } }, { a: { b: { c: 1 } } })).toBe(false);
  });
});
