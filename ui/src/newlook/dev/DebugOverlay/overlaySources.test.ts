import { afterEach, describe, expect, it, vi } from 'vitest';

const relay = vi.hoisted(() => ({ call: vi.fn() }));
vi.mock('../../../services/hostedRelay/relayClient', () => ({ hostedRelay: relay }));
const sync = vi.hoisted(() => ({
  getSyncSnapshotLocal: vi.fn(async () => ({ outbox: { pending_count: 2 }, tables: [{ entity_type: 'time_entry', rows: [{}, {}, {}] }], localCacheProfileId: 'p1', localDeviceId: 'd1', generated_at: 'now' })),
  getSyncOutboxStatus: vi.fn(async () => ({})),
}));
vi.mock('../../../services/localDb/sync', () => sync);
vi.mock('../../../platform', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../../platform')>()),
  isDesktopHost: () => true,
}));

import { relaySources } from './overlaySources';

afterEach(() => vi.clearAllMocks());

describe('the overlay\'s sources', () => {
  it('signed out, reads the local counts and asks main nothing', async () => {
    const status = await relaySources.syncStatus(false);
    expect(status).toMatchObject({ mode: 'signed-out', authUserId: null, outbox: { pendingCount: 2 }, tableCounts: { time_entry: 3 } });
    expect(relay.call).not.toHaveBeenCalled();
  });

  it('takes main\'s status, falls back to the local one when main has no session, and throws other refusals', async () => {
    relay.call.mockResolvedValueOnce({ data: { mode: 'ready' }, error: null });
    expect(await relaySources.syncStatus(true)).toEqual({ mode: 'ready' });
    relay.call.mockResolvedValueOnce({ data: null, error: { code: '42501', message: 'not signed in' } });
    expect((await relaySources.syncStatus(true)).mode).toBe('signed-out');
    relay.call.mockResolvedValueOnce({ data: null, error: { message: 'hosted relay timed out after 15000ms' } });
    await expect(relaySources.syncStatus(true)).rejects.toThrow('hosted relay timed out after 15000ms');
  });

  it('asks main for a sync with the long time limit and answers its summary', async () => {
    relay.call.mockResolvedValueOnce({ data: { summary: { appliedCount: 1 } }, error: null });
    expect(await relaySources.syncNow()).toEqual({ appliedCount: 1 });
    expect(relay.call).toHaveBeenCalledWith('sync.now', {}, 120000);
    relay.call.mockResolvedValueOnce({ data: null, error: { message: 'keychain clear timed out' } });
    await expect(relaySources.unlink()).rejects.toThrow('keychain clear timed out');
  });
});
