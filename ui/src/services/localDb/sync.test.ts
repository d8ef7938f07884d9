// @vitest-environment node
import { afterEach, describe, expect, it } from 'vitest';
import { FakeHost } from '../../test/fakeHost';
import { resetBridge } from '../../platform';
import * as db from '../localDb';

afterEach(() => resetBridge());

describe('sync store wrappers', () => {
  it('send the protocol arguments, and an apply without a cursor names none', async () => {
    const host = new FakeHost();
    host.commands.set('claim_sync_outbox_events', () => [
      { id: 'e1', entityType: 'project', entityId: 'p1', operation: 'delete', createdAt: 'c', attemptCount: 2, lastError: null, payload: '{"id":"p1"}' },
      'not a row',
    ]);
    host.commands.set('mark_sync_outbox_events_synced', () => null);
    host.commands.set('mark_sync_outbox_events_failed', () => null);
    host.commands.set('apply_cloud_sync_batch', () => ({ entity_type: 'project', applied_count: 1 }));
    expect(await db.claimSyncOutboxEvents(200)).toEqual([
      { id: 'e1', entityType: 'project', entityId: 'p1', operation: 'delete', createdAt: 'c', attemptCount: 2, lastError: null, payload: '{"id":"p1"}' },
    ]);
    await db.markSyncOutboxEventsSynced(['e1']);
    await db.markSyncOutboxEventsFailed(['e2'], 'clients are not in the cloud yet', false);
    await db.applyCloudSyncBatch({ authUserId: 'u', entityType: 'project', rows: [{ id: 'p1' }] });
    await db.applyCloudSyncBatch({ authUserId: 'u', entityType: 'project', rows: [], cursorUpdatedAt: 't', cursorId: 'p1', cursorXid: '9', cursorSeq: 4 });
    expect(host.invoked().map((m) => [m.cmd, m.args])).toEqual([
      ['claim_sync_outbox_events', { limit: 200 }],
      ['mark_sync_outbox_events_synced', { eventIds: ['e1'] }],
      ['mark_sync_outbox_events_failed', { eventIds: ['e2'], error: 'clients are not in the cloud yet', countAttempt: false }],
      ['apply_cloud_sync_batch', { authUserId: 'u', entityType: 'project', rows: [{ id: 'p1' }] }],
      ['apply_cloud_sync_batch', { authUserId: 'u', entityType: 'project', rows: [], cursorUpdatedAt: 't', cursorId: 'p1', cursorXid: '9', cursorSeq: 4 }],
    ]);
  });

  it('reads the snapshot by key, whatever order its members come in', async () => {
    const host = new FakeHost();
    host.commands.set('get_sync_snapshot_local', () => ({
      tables: [{ rows: [{ id: 'p1', name: 'Site' }], entity_type: 'project' }, { entity_type: 'client' }],
      generated_at: '2026-05-01T12:00:00+00:00', auth_user_id: null, localCacheProfileId: 'profile-1', localDeviceId: 'd', outbox: {},
    }));
    expect(await db.getSyncSnapshotLocal()).toEqual({
      localCacheProfileId: 'profile-1', auth_user_id: null, localDeviceId: 'd', generated_at: '2026-05-01T12:00:00+00:00', outbox: {},
      tables: [{ entity_type: 'project', rows: [{ id: 'p1', name: 'Site' }] }, { entity_type: 'client', rows: [] }],
    });
  });
});
