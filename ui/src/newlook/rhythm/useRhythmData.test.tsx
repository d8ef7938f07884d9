// The page over the dashboard's data layer and a fake store: the all-time tracked days, the
// 28 days' sessions, a project that no longer exists and a missing guess.
import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { addDaysToKey, dateKeyStartMs, todayKey } from '../../services/dateKeys';
import { projectRow } from '../projects/testSupport';

vi.setConfig({ testTimeout: 30_000 });
vi.mock('../../services/user', () => ({ useUser: () => ({ currentUser: { id: 'u' }, loading: false }) }));

beforeEach(() => vi.resetModules());
afterEach(async () => {
  (await import('../../platform/host')).resetBridge();
  window.localStorage.clear();
});

const today = todayKey();
const entry = (offset: number, projectId: string) => {
  const date = addDaysToKey(today, -offset);
  const start = dateKeyStartMs(date) + 5 * 3_600_000;
  return {
    id: `e${offset}`, user_id: 'u', project_id: projectId, entry_type: 'work', date_local: date,
    start_time: new Date(start).toISOString(), end_time: new Date(start + 3_600_000).toISOString(),
    duration: 3600, productive_time: 3600, idle_time: 0, break_time: 0,
  };
};

describe('useRhythmData', () => {
  it('counts tracked days over all time, reads the 28 days, names a vanished project "Unassigned" and is ready once both load', async () => {
    const { fakeStore } = await import('../projects/testSupport');
    const entries = [...[1, 2, 3, 4, 5].map((n) => entry(n, 'gone')), ...[40, 41, 42].map((n) => entry(n, 'deep'))];
    const store = await fakeStore({ projects: [projectRow('deep', { name: 'Deep Work' })] });
    store.host.commands.set('get_time_entries_range_local', (args) =>
      entries.filter((row) => row.date_local >= String(args.startDate) && row.date_local <= String(args.endDate)));
    store.host.commands.set('load_onboarding_progress', () => null);
    const { useRhythmData } = await import('./useRhythmData');
    const { result } = renderHook(() => useRhythmData(today));
    expect(result.current.ready).toBe(false);
    await waitFor(() => expect(result.current.ready).toBe(true));
    await act(async () => void (await new Promise((r) => setTimeout(r, 0))));
    const data = result.current;
    expect(data.trackedAll).toBe(8);
    expect(data.facts.days).toHaveLength(5);
    expect(data.facts.window.days).toBe(28);
    expect(data.facts.topProject).toMatchObject({ id: 'gone', name: 'Unassigned', share: 1 });
    expect(data.persona).toMatchObject({ main: { id: 'early-riser' }, enoughDays: true });
    expect(data.guess).toBeNull();
    expect(data.schedule.map((e) => e.id)).not.toContain('guess');
    expect(data.schedule.find((e) => e.id === 'projects')).toMatchObject({ unlocked: true });
    expect(store.calls('get_time_entries_range_local').map((a) => a.startDate)).toEqual(expect.arrayContaining(['2000-01-01', addDaysToKey(today, -27)]));
  });
});
