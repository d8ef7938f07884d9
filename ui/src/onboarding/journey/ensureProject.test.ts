import { describe, expect, it, vi } from 'vitest';
import { ensureProject, sameNameMessage, TRACKED_TIME_MESSAGE, type EnsureProjectDeps, type ProjectLike, type TotalsLike } from './ensureProject';
import type { ProjectFields } from './stepEffects';

const hourly = (rate: number): ProjectFields => ({ name: 'Client work', color: '#4C93FF', billingMethod: 'hourly', rate });
const none: ProjectFields = { name: 'Client work', color: '#4C93FF', billingMethod: 'none', rate: null };

function deps({ projects = [] as ProjectLike[], totals = [] as TotalsLike[], running = null as { project_id?: string } | null, tracking = false } = {}) {
  const calls: unknown[][] = [];
  const record = <A extends unknown[], R>(name: string, answer: (...args: A) => R) =>
    vi.fn((...args: A) => {
      calls.push([name, ...args]);
      return answer(...args);
    });
  let listed = projects.map((project) => ({ id: project.id }));
  const d: EnsureProjectDeps = {
    assertOwner: vi.fn(),
    getProjects: async () => projects,
    getProjectEntries: async () => totals,
    getActiveTimeEntry: async () => running,
    createProject: record('create', async (_input: unknown) => {
      listed = [...listed, { id: 'new-1' }];
      return { id: 'new-1' };
    }),
    updateProject: record('update', async (_id: string, _patch: unknown) => undefined),
    archiveProject: record('archive', async (_id: string) => undefined),
    refreshProjects: async () => listed,
    setActiveProject: record('setActive', (_id: string) => undefined),
    isTracking: () => tracking,
  };
  return { d, calls };
}

describe('ensureProject', () => {
  it('creates one when there is no candidate, with a rate unless non-billable', async () => {
    const { d, calls } = deps({ projects: [{ id: 'a', name: 'Other', status: 'active' }] });
    expect(await ensureProject(hourly(45), null, d)).toBe('new-1');
    expect(calls).toEqual([['create', { name: 'Client work', color: '#4C93FF', billing_method: 'hourly', rate: 45 }], ['setActive', 'new-1']]);
    const second = deps();
    await ensureProject(none, null, second.d);
    expect(second.calls[0]).toEqual(['create', { name: 'Client work', color: '#4C93FF', billing_method: 'none' }]);
  });

  it('adopts a project of the same name (case and spaces aside) with the same billing', async () => {
    const { d, calls } = deps({ projects: [{ id: 'a', name: '  client WORK ', status: 'active', billing_method: 'hourly', rate: 45 }] });
    expect(await ensureProject(hourly(45), null, d)).toBe('a');
    expect(calls).toEqual([['update', 'a', { name: 'Client work', color: '#4C93FF' }], ['setActive', 'a']]);
  });

  it('refuses another project of the same name with different billing', async () => {
    const { d, calls } = deps({ projects: [{ id: 'a', name: 'Client work', status: 'active', billing_method: 'none' }] });
    await expect(ensureProject(hourly(45), null, d)).rejects.toThrow(sameNameMessage('Client work'));
    expect(sameNameMessage('Client work')).toBe('You already have a project called "Client work" with different billing. Give this one another name, or choose the same billing.');
    expect(calls).toEqual([]);
  });

  it('the journey\'s own project stays the candidate whatever the name', async () => {
    const { d, calls } = deps({ projects: [
      { id: 'other', name: 'Renamed', status: 'active', billing_method: 'none' },
      { id: 'mine', name: 'Old name', status: 'active', billing_method: 'none' },
    ] });
    expect(await ensureProject({ ...none, name: 'Renamed' }, 'mine', d)).toBe('mine');
    expect(calls[0]).toEqual(['update', 'mine', { name: 'Renamed', color: '#4C93FF' }]);
  });

  it.each<[string, TotalsLike[], { project_id?: string } | null]>([
    ['totals with time', [{ project_id: 'mine', duration: 0, idle_time: 3 }], null],
    ['a running entry on it', [], { project_id: 'mine' }],
  ])('refuses to change the billing of its own project with tracked time: %s', async (_name, totals, running) => {
    const { d, calls } = deps({ projects: [{ id: 'mine', name: 'Client work', status: 'active', billing_method: 'none' }], totals, running });
    await expect(ensureProject(hourly(45), 'mine', d)).rejects.toThrow(TRACKED_TIME_MESSAGE);
    expect(calls).toEqual([]);
  });

  it('archives its own project without time and creates one with the new billing', async () => {
    const { d, calls } = deps({ projects: [{ id: 'mine', name: 'Client work', status: 'active', billing_method: 'hourly', rate: 30 }], totals: [{ project_id: 'mine', duration: 0 }] });
    expect(await ensureProject(hourly(45), 'mine', d)).toBe('new-1');
    expect(calls.map(([name]) => name)).toEqual(['archive', 'create', 'setActive']);
  });

  it('an archived project with the preferred id is no candidate', async () => {
    const { d, calls } = deps({ projects: [{ id: 'mine', name: 'Client work', status: 'archived', billing_method: 'none' }] });
    expect(await ensureProject(none, 'mine', d)).toBe('new-1');
    expect(calls[0][0]).toBe('create');
  });

  it('sets the active project only when nothing is tracked', async () => {
    const { d, calls } = deps({ tracking: true });
    await ensureProject(none, null, d);
    expect(calls.map(([name]) => name)).toEqual(['create']);
  });

  it('stops at a failed owner check', async () => {
    const { d, calls } = deps();
    d.assertOwner = () => {
      throw new Error('owner');
    };
    await expect(ensureProject(none, null, d)).rejects.toThrow('owner');
    expect(calls).toEqual([]);
  });
});
