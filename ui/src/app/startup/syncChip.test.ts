// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { countSyncedChanges, syncChipNextChange, syncChipView, type SyncChipState } from './syncChip';

const done = (ms: number, changes: number, reachedCloud = true): SyncChipState => ({ phase: 'done', startedAt: 0, finishedAt: ms, changes, reachedCloud });

describe('syncChipView and its next change', () => {
  it.each<[string, SyncChipState, number, { visible: boolean; tone: string; label: string } | null, number | null]>([
    ['idle', { phase: 'idle' }, 5000, null, null],
    ['syncing before 700 ms', { phase: 'syncing', startedAt: 0 }, 699, { visible: false, tone: 'busy', label: 'Syncing' }, 700],
    ['syncing from 700 ms', { phase: 'syncing', startedAt: 0 }, 700, { visible: true, tone: 'busy', label: 'Syncing' }, null],
    ['a quick empty restore', done(500, 0), 500, { visible: false, tone: 'done', label: 'Up to date' }, null],
    ['an empty 900 ms restore, just finished', done(900, 0), 900, { visible: true, tone: 'done', label: 'Up to date' }, 2300],
    ['an empty 900 ms restore, 1.4 s on', done(900, 0), 2300, { visible: false, tone: 'done', label: 'Up to date' }, null],
    ['one change', done(200, 1), 2799, { visible: true, tone: 'done', label: '1 change synced' }, 2800],
    ['one change, 2.6 s on', done(200, 1), 2800, { visible: false, tone: 'done', label: '1 change synced' }, null],
    ['many changes', done(300, 1204), 300, { visible: true, tone: 'done', label: '1,204 changes synced' }, 2900],
    ['never reached the cloud', done(2000, 3, false), 2000, { visible: false, tone: 'busy', label: 'Syncing' }, null],
  ])('%s', (_name, state, now, view, next) => {
    expect(syncChipView(state, now)).toEqual(view);
    expect(syncChipNextChange(state, now)).toBe(next);
  });

  it('an empty 900 ms restore shows Syncing from 700 ms, then Up to date for 1.4 s', () => {
    const syncing: SyncChipState = { phase: 'syncing', startedAt: 0 };
    expect([600, 700, 899].map((t) => syncChipView(syncing, t)?.visible)).toEqual([false, true, true]);
    expect([900, 2299, 2300].map((t) => syncChipView(done(900, 0), t)?.visible)).toEqual([true, true, false]);
  });
});

describe('countSyncedChanges', () => {
  it('sums applied and deleted rows, skipping profile batches and junk', () => {
    expect(countSyncedChanges(null)).toBe(0);
    expect(countSyncedChanges({})).toBe(0);
    expect(
      countSyncedChanges({
        batches: [
          { entity_type: 'profile', applied_count: 1, deleted_count: 0 },
          { entity_type: 'projects', applied_count: 2, deleted_count: 1 },
          { entity_type: 'time_entries', applied_count: 4 },
          { entity_type: 'clients', applied_count: Number.NaN, deleted_count: 3 },
        ],
      }),
    ).toBe(10);
    expect(countSyncedChanges({ batches: [{ entity_type: 'profile', applied_count: 5 }] })).toBe(0);
  });
});
