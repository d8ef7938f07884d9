import { describe, expect, it } from 'vitest';
import type { CloudSyncStatus } from '../../../services/cloudSync';
import { entryCard, inputNumber, logLines, minutesSeconds, stageText, statusTiles, stepStage, summaryText, syncLine, unsyncedCount } from './overlayModel';

describe('the stage override', () => {
  it.each([
    [null, -1, 1],
    [null, 1, 2],
    [5, -1, 4],
    [5, 1, 6],
    [1, -1, 1],
    [12, 1, 12],
  ] as const)('from %s stepping %i gives %i', (current, step, next) => {
    expect(stepStage(current, step)).toBe(next);
  });

  it('reads "Auto" without an override, else n/12', () => {
    expect(stageText(null)).toBe('Auto');
    expect(stageText(7)).toBe('7/12');
  });
});

describe('the sync texts', () => {
  const status = (mode: CloudSyncStatus['mode']) => ({ mode }) as CloudSyncStatus;
  it.each([
    [status('ready'), 'Signed in and ready for push/pull sync.'],
    [status('signed-out'), 'Sign in to run cloud sync.'],
    [status('error'), 'Sync status error.'],
    [status('unavailable'), 'Sync service unavailable in this runtime.'],
    [null, 'Sync service unavailable in this runtime.'],
  ])('the line for %j', (given, line) => {
    expect(syncLine(given)).toBe(line);
  });

  it('words a pull summary, or its absence', () => {
    expect(summaryText({ appliedCount: 3, skippedCount: 1, deletedCount: 0 })).toBe('Pulled 3 changes, skipped 1, deleted 0.');
    expect(summaryText(null)).toBe('Sync cycle finished. No cloud pull was needed.');
  });

  it('fills the tiles with their fallbacks while nothing is known', () => {
    expect(statusTiles(null)).toEqual([
      ['Mode', 'unknown'],
      ['Pending outbox', '0'],
      ['Failed outbox', '0'],
      ['Dead-lettered', '0'],
      ['Oldest pending', 'None'],
      ['Profile DB', 'N/A'],
      ['Cloud auth', 'N/A'],
      ['Projects', '0'],
      ['Time entries', '0'],
    ]);
    const known = statusTiles({
      mode: 'ready',
      authUserId: 'abcdef0123456789',
      localCacheProfileId: '99998888-7777',
      outbox: { pendingCount: 4, deferredCount: 0, failedCount: 2, deadCount: 1, oldestPendingAt: null },
      tableCounts: { project: 3, time_entry: 12 },
    } as unknown as CloudSyncStatus);
    expect(Object.fromEntries(known)).toMatchObject({ Mode: 'ready', 'Pending outbox': '4', 'Failed outbox': '2', 'Dead-lettered': '1', 'Profile DB': '99998888', 'Cloud auth': 'abcdef01', Projects: '3', 'Time entries': '12' });
  });
});

describe('the entry cards', () => {
  it.each([
    [247, '4m 7s'],
    [59.9, '59s'],
    [0, '0s'],
    [undefined, '0s'],
    [-30, '0s'],
    [Number.NaN, '0s'],
  ])('%s seconds read %s', (seconds, text) => {
    expect(minutesSeconds(seconds as number | undefined)).toBe(text);
  });

  it('carries the icon per type, the badges and the switches only when a number', () => {
    const work = entryCard({ id: 'w', entry_type: 'work', is_active: true, synced: 0, start_time: '2026-12-18T09:00:00Z', duration: 247, productive_time: 200, context_switches_count: 3 }, 0);
    expect(work).toMatchObject({ key: 'w', icon: '💼', active: true, unsynced: true, end: null, duration: '4m 7s', productive: '3m 20s', idle: '0s', switches: 3 });
    expect(work.start).not.toBeNull();
    const hosted = entryCard({ id: 'b', entry_type: 'break', is_active: false, start_time: '2026-12-18T09:00:00Z', end_time: '2026-12-18T09:05:00Z' }, 1);
    // A hosted row carries no synced flag: no badge.
    expect(hosted).toMatchObject({ icon: '☕', active: false, unsynced: false, duration: '0s', switches: null });
    expect(hosted.end).not.toBeNull();
    expect(entryCard({ entry_type: 'meeting' }, 2)).toMatchObject({ key: 'entry-2', icon: '📞' });
    expect(unsyncedCount([{ synced: 0 }, { synced: 1 }, {}, { synced: 0 }])).toBe(2);
  });
});

describe('the panel\'s small rules', () => {
  it('counts a non-number input as 0', () => {
    expect([inputNumber('2.5'), inputNumber(''), inputNumber('abc'), inputNumber('  ')]).toEqual([2.5, 0, 0, 0]);
  });

  it('shows the newest twelve log entries with the status or, without one, the source', () => {
    const log = Array.from({ length: 15 }, (_, n) => ({
      id: `log-${n}`,
      timestamp: '2026-12-18T09:00:00.000Z',
      type: 'result' as const,
      source: 'frontend' as const,
      status: n === 0 ? undefined : ('success' as const),
      notificationId: 'notification-1234567890',
      title: 'Success!',
      detail: 'ok',
    }));
    const lines = logLines(log);
    expect(lines).toHaveLength(12);
    expect(lines[0]).toMatchObject({ key: 'log-0', status: 'frontend', id: 'notifica', detail: 'Success! · ok' });
    expect(lines[1].status).toBe('success');
  });
});
