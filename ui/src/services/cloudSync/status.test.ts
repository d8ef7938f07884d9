import { describe, expect, it } from 'vitest';
import { outboxLine, readCloudSyncStatus, readOutboxStatus, type StatusDeps } from './status';
import { FakeCloud } from '../../test/fakeCloud';
import type { SyncSnapshot } from '../localDb/sync';

const snapshot: SyncSnapshot = {
  localCacheProfileId: 'prof-1',
  auth_user_id: 'user-1',
  localDeviceId: 'dev-1',
  generated_at: '2026-04-01T10:00:00.000Z',
  outbox: { pending_count: 3, deferred_count: 1, failed_count: 2, dead_count: 0, oldest_pending_at: '2026-04-01T09:00:00Z' },
  tables: [
    { entity_type: 'project', rows: [{ id: 'a' }, { id: 'b' }] },
    { entity_type: 'time_entry', rows: [] },
  ],
};

function deps(over: Partial<StatusDeps> = {}, cloud = new FakeCloud()): StatusDeps {
  return {
    desktop: () => true,
    configured: () => true,
    client: async () => cloud.client(),
    snapshot: async () => snapshot,
    outbox: async () => snapshot.outbox,
    ...over,
  };
}

describe('getCloudSyncStatus', () => {
  it('ready: the session and the snapshot', async () => {
    expect(await readCloudSyncStatus(deps())).toEqual({
      mode: 'ready',
      isDesktopRuntime: true,
      isSupabaseConfigured: true,
      authenticated: true,
      authUserId: 'user-1',
      localCacheProfileId: 'prof-1',
      localDeviceId: 'dev-1',
      generatedAt: '2026-04-01T10:00:00.000Z',
      outbox: { pendingCount: 3, deferredCount: 1, failedCount: 2, deadCount: 0, oldestPendingAt: '2026-04-01T09:00:00Z' },
      tableCounts: { project: 2, time_entry: 0 },
      error: null,
    });
  });

  it('signed-out keeps the local counts, signed out or unconfigured', async () => {
    const cloud = new FakeCloud();
    cloud.session = null;
    for (const status of [await readCloudSyncStatus(deps({}, cloud)), await readCloudSyncStatus(deps({ configured: () => false }))]) {
      expect(status).toMatchObject({ mode: 'signed-out', authenticated: false, authUserId: null, tableCounts: { project: 2 } });
      expect(status.outbox.pendingCount).toBe(3);
    }
  });

  it('unavailable without the desktop runtime; error on a failed read, with defaults', async () => {
    const off = await readCloudSyncStatus(deps({ desktop: () => false }));
    expect(off).toMatchObject({ mode: 'unavailable', isDesktopRuntime: false, tableCounts: {} });
    expect(off.error).toMatch(/desktop runtime is unavailable/);
    const broken = await readCloudSyncStatus(deps({ snapshot: async () => { throw new Error('database is locked'); } }));
    expect(broken).toMatchObject({ mode: 'error', error: 'database is locked', authUserId: null, tableCounts: {} });
    const cloud = new FakeCloud();
    cloud.sessionError = { code: '', message: 'refresh failed' };
    expect((await readCloudSyncStatus(deps({}, cloud))).error).toBe('Could not read Supabase session: refresh failed');
  });
});

describe('getOutboxStatus and the diagnostics line', () => {
  it('null without the runtime or on a failed read', async () => {
    expect(await readOutboxStatus(deps({ desktop: () => false }))).toBeNull();
    expect(await readOutboxStatus(deps({ outbox: async () => { throw new Error('x'); } }))).toBeNull();
    expect(await readOutboxStatus(deps())).toMatchObject({ pending_count: 3, dead_count: 0 });
  });

  const counts = (pending: number, deferred: number, failed: number, dead: number) =>
    ({ pending_count: pending, deferred_count: deferred, failed_count: failed, dead_count: dead, oldest_pending_at: null });
  it.each([
    [counts(0, 0, 0, 0), '0 pending'],
    [counts(1, 0, 0, 0), '1 pending'],
    [counts(2, 3, 0, 0), '2 pending · 3 with live session'],
    [counts(0, 0, 4, 0), '0 pending · 4 retrying'],
    [counts(0, 0, 0, 5), '0 pending · 5 need attention'],
    [counts(1, 2, 3, 4), '1 pending · 2 with live session · 3 retrying · 4 need attention'],
    [null, 'unavailable'],
  ])('%j -> %s', (state, line) => {
    expect(outboxLine(state)).toBe(line);
  });
});
