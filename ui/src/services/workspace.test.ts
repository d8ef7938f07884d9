import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  cacheWorkspace,
  loadWorkspace,
  readCachedWorkspace,
  RENAME_FAILED_TEXT,
  RENAME_REFUSED_TEXT,
  renameWorkspace,
  WORKSPACE_CACHE_PREFIX,
} from './workspace';

const relay = vi.hoisted(() => ({ call: vi.fn() }));
vi.mock('./hostedRelay', () => ({ hostedRelay: relay }));

const ORG = '11111111-2222-3333-4444-555555555555';

afterEach(() => {
  relay.call.mockReset();
  window.localStorage.clear();
});

describe('workspace', () => {
  it('caches per account and ignores a cached value without text orgId and name', () => {
    cacheWorkspace('acct-a', { orgId: ORG, name: 'Studio', role: 'owner' });
    expect(readCachedWorkspace('acct-a')).toEqual({ orgId: ORG, name: 'Studio', role: 'owner' });
    expect(readCachedWorkspace('acct-b')).toBeNull();
    window.localStorage.setItem(WORKSPACE_CACHE_PREFIX + 'acct-c', JSON.stringify({ orgId: 7, name: 'X' }));
    expect(readCachedWorkspace('acct-c')).toBeNull();
    window.localStorage.setItem(WORKSPACE_CACHE_PREFIX + 'acct-d', JSON.stringify({ orgId: ORG, name: 'Y', role: 'guest' }));
    expect(readCachedWorkspace('acct-d')?.role).toBe('member');
  });

  it('reads the first membership, then its workspace; a failed read gives null', async () => {
    relay.call.mockImplementation(async (op: string) =>
      op === 'workspace.membership'
        ? { data: [{ org_id: ORG, role: 'admin', created_at: '' }], error: null }
        : { data: [{ id: ORG, name: null, plan: 'free' }], error: null },
    );
    expect(await loadWorkspace()).toEqual({ orgId: ORG, name: '', role: 'admin' });
    expect(relay.call).toHaveBeenCalledWith('workspace.org', { orgId: ORG });
    relay.call.mockResolvedValue({ data: null, error: { message: 'offline' } });
    expect(await loadWorkspace()).toBeNull();
  });

  it.each([
    ['   ', { ok: false, message: 'Give your workspace a name.' }, false],
    ['x'.repeat(61), { ok: false, message: 'Keep it to 60 characters.' }, false],
  ])('refuses %j before any call', async (text, expected, called) => {
    expect(await renameWorkspace(ORG, text)).toEqual(expected);
    expect(relay.call.mock.calls.length > 0).toBe(called);
  });

  it('renames with the trimmed name; the role refusal and other errors are worded', async () => {
    relay.call.mockResolvedValueOnce({ data: 'Studio Two', error: null });
    expect(await renameWorkspace(ORG, '  Studio 2 ')).toEqual({ ok: true, name: 'Studio Two' });
    expect(relay.call).toHaveBeenCalledWith('org.rename', { orgId: ORG, name: 'Studio 2' });
    relay.call.mockResolvedValueOnce({ data: null, error: null });
    expect(await renameWorkspace(ORG, 'Plain')).toEqual({ ok: true, name: 'Plain' });
    relay.call.mockResolvedValueOnce({ data: null, error: { message: 'Only an Owner or Admin may rename' } });
    expect(await renameWorkspace(ORG, 'Nope')).toEqual({ ok: false, message: RENAME_REFUSED_TEXT });
    relay.call.mockResolvedValueOnce({ data: null, error: { message: 'timeout' } });
    expect(await renameWorkspace(ORG, 'Nope')).toEqual({ ok: false, message: RENAME_FAILED_TEXT });
  });
});
