import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../test/fakeHost';
import { authError, FakeAuthBackend, type Answer } from '../test/fakeAuthBackend';
import { resetBridge } from '../platform';
import { classifyRefreshFailure, restoreSession } from './restoreSession';

function keychainHost(token: string | null) {
  const host = new FakeHost('main');
  const keychain = { token, cleared: 0 };
  host.commands.set('session_load', () => keychain.token);
  host.commands.set('session_clear', () => {
    keychain.cleared += 1;
    keychain.token = null;
    return null;
  });
  host.commands.set('session_store', (args) => {
    keychain.token = String(args.refreshToken);
    return null;
  });
  return { host, keychain };
}

const refreshWith = (answer: () => Answer) => (backend: FakeAuthBackend) =>
  backend.route((r) => (r.path === '/token' && r.query.get('grant_type') === 'refresh_token' ? answer() : undefined));

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  resetBridge();
});

describe('restoreSession', () => {
  const cases: Array<{ name: string; arrange: (b: FakeAuthBackend) => unknown; status: string; cleared: boolean }> = [
    { name: 'a rotated session', arrange: () => undefined, status: 'restored', cleared: false },
    { name: 'refresh_token_not_found', arrange: refreshWith(() => authError(400, 'refresh_token_not_found', 'Invalid Refresh Token: Refresh Token Not Found')), status: 'revoked', cleared: true },
    { name: 'refresh_token_already_used', arrange: refreshWith(() => authError(400, 'refresh_token_already_used', 'Invalid Refresh Token: Already Used')), status: 'revoked', cleared: true },
    { name: 'session_not_found', arrange: refreshWith(() => authError(403, 'session_not_found', 'Session from session_id claim in JWT does not exist')), status: 'revoked', cleared: true },
    { name: 'session_expired', arrange: refreshWith(() => authError(403, 'session_expired', 'Session expired')), status: 'revoked', cleared: true },
    // A rate limit is read by text as a refusal by the Part's rule; it only means "later".
    { name: 'a 429 rate limit', arrange: refreshWith(() => authError(429, 'over_request_rate_limit', 'Request rate limit reached')), status: 'offline', cleared: false },
    { name: 'a 500', arrange: refreshWith(() => authError(500, 'unexpected_failure', 'boom')), status: 'offline', cleared: false },
    { name: "a proxy's HTML 403", arrange: refreshWith(() => new Response('<html><body>Forbidden</body></html>', { status: 403, headers: { 'content-type': 'text/html' } })), status: 'offline', cleared: false },
    { name: 'the network down', arrange: refreshWith(() => 'network-down'), status: 'offline', cleared: false },
    { name: 'a request that never answers', arrange: refreshWith(() => 'hang'), status: 'offline', cleared: false },
  ];

  it.each(cases)('$name → $status', async ({ arrange, status, cleared }) => {
    const { keychain } = keychainHost('stored-token');
    const backend = new FakeAuthBackend();
    arrange(backend);
    const client = await backend.client();
    const outcome = restoreSession({ configured: true, client: async () => client });
    await vi.advanceTimersByTimeAsync(9000);
    await expect(outcome).resolves.toBe(status);
    expect(keychain.cleared > 0).toBe(cleared);
    expect(keychain.token === null).toBe(cleared);
    expect(backend.sent('/token', 'refresh_token')[0]?.body).toEqual({ refresh_token: 'stored-token' });
  });

  it('answers "none" without asking the backend when the keychain is empty or the build has no backend', async () => {
    const backend = new FakeAuthBackend();
    const client = await backend.client();
    const { host } = keychainHost(null);
    await expect(restoreSession({ configured: true, client: async () => client })).resolves.toBe('none');
    await expect(restoreSession({ configured: false, client: async () => client })).resolves.toBe('none');
    expect(host.invoked('session_load')).toHaveLength(1);
    expect(backend.requests).toHaveLength(0);
  });

  it('reaches the backend again right after an offline answer, so a retry can succeed at once', async () => {
    keychainHost('stored-token');
    const backend = new FakeAuthBackend();
    let down = true;
    refreshWith(() => (down ? 'network-down' : backend.session()))(backend);
    const client = await backend.client();
    const first = restoreSession({ configured: true, client: async () => client });
    // Past the library's own retries, so its failure is final and cached.
    await vi.advanceTimersByTimeAsync(31000);
    await expect(first).resolves.toBe('offline');
    down = false;
    const second = restoreSession({ configured: true, client: async () => client });
    await vi.advanceTimersByTimeAsync(100);
    await expect(second).resolves.toBe('restored');
  });

  it('a hung request does not hold later refreshes: the next one after it is answered', async () => {
    keychainHost('stored-token');
    const backend = new FakeAuthBackend();
    let hang = true;
    refreshWith(() => (hang ? 'hang' : backend.session()))(backend);
    const client = await backend.client();
    const first = restoreSession({ configured: true, client: async () => client });
    await vi.advanceTimersByTimeAsync(8500);
    await expect(first).resolves.toBe('offline');
    hang = false;
    await vi.advanceTimersByTimeAsync(40000);
    const second = restoreSession({ configured: true, client: async () => client });
    await vi.advanceTimersByTimeAsync(9000);
    await expect(second).resolves.toBe('restored');
  });
});

describe('classifyRefreshFailure', () => {
  it.each([
    [{ code: 'refresh_token_not_found', message: 'x' }, 'revoked'],
    [{ name: 'AuthSessionMissingError', message: 'Auth session missing!' }, 'revoked'],
    // Text alone never revokes: a message is no promise the token is dead.
    [{ message: 'Invalid Refresh Token: Already Used' }, 'offline'],
    [{ code: 'over_request_rate_limit', message: 'Request rate limit reached' }, 'offline'],
    [new Error('session refresh timeout after 8000ms'), 'offline'],
    [null, 'offline'],
  ])('%o → %s', (error, status) => {
    expect(classifyRefreshFailure(error)).toBe(status);
  });
});
