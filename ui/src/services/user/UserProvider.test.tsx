import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetBridge } from '../../platform';
import { FakeHost } from '../../test/fakeHost';
import { NO_PROFILE_ERROR, PROFILE_MISMATCH_ERROR, UserProvider, useUser, type UserContextValue } from './UserProvider';

const auth = vi.hoisted(() => ({ value: { loading: false, user: null as null | { id: string } } }));
vi.mock('../auth/AuthProvider', () => ({ useAuth: () => auth.value }));

let seen: UserContextValue;
function Probe() {
  seen = useUser();
  return null;
}

const profileOf = (id: string, authUserId: string | null, extra: Record<string, unknown> = {}) => ({ id, auth_user_id: authUserId, ...extra });
const mount = () => render(<UserProvider readSessionUserId={async () => null}><Probe /></UserProvider>);
const flush = () => act(async () => {
  await vi.advanceTimersByTimeAsync(0);
});

let host: FakeHost;
let reads: number[];
beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  vi.spyOn(console, 'info').mockImplementation(() => undefined);
  host = new FakeHost('main');
  reads = [];
  auth.value = { loading: false, user: null };
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  resetBridge();
  window.localStorage.clear();
});

function answerCurrentUser(answer: () => unknown) {
  host.commands.set('get_current_user', () => {
    reads.push(Date.now());
    return answer();
  });
}

describe('UserProvider', () => {
  it('reads another account’s profile five times with growing waits, then holds the mismatch and loads again', async () => {
    const start = Date.now();
    answerCurrentUser(() => profileOf('p-b', 'acct-b'));
    auth.value = { loading: false, user: { id: 'acct-a' } };
    mount();
    await flush();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1199);
    });
    expect(reads.map((t) => t - start)).toEqual([0, 120, 360, 720, 1200].slice(0, 4));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1);
    });
    // The fifth read lands the error; the error itself starts the next load at once.
    expect(reads.slice(0, 5).map((t) => t - start)).toEqual([0, 120, 360, 720, 1200]);
    expect(seen.currentUser).toBeNull();
    expect(seen.loading).toBe(true);
    expect(reads.length).toBeGreaterThanOrEqual(6);
    answerCurrentUser(() => profileOf('p-a', 'acct-a'));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(2000);
    });
    expect(seen.currentUser?.id).toBe('p-a');
    expect(seen.error).toBeNull();
    expect(seen.loading).toBe(false);
  });

  it('shows the mismatch error between loads', async () => {
    answerCurrentUser(() => profileOf('p-b', 'acct-b'));
    auth.value = { loading: false, user: { id: 'acct-a' } };
    const errors: Array<string | null> = [];
    function Errors() {
      errors.push(useUser().error);
      return null;
    }
    render(<UserProvider readSessionUserId={async () => null}><Errors /></UserProvider>);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1300);
    });
    expect(errors).toContain(PROFILE_MISMATCH_ERROR);
  });

  it('takes a not-found answer after one read, and no profile after the retries', async () => {
    host.commands.set('get_current_user', () => {
      reads.push(Date.now());
      throw new Error('Not found: User not found');
    });
    auth.value = { loading: false, user: { id: 'acct-a' } };
    mount();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(3000);
    });
    expect(reads).toHaveLength(1);
    expect(seen.error).toBe('Not found: User not found');
    expect(seen.currentUser).toBeNull();
    expect(seen.loading).toBe(false);

    resetBridge();
    host = new FakeHost('main');
    reads = [];
    answerCurrentUser(() => null);
    auth.value = { loading: false, user: { id: 'acct-c' } };
    mount();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1300);
    });
    expect(reads).toHaveLength(5);
    expect(seen.error).toBe(NO_PROFILE_ERROR);
  });

  it('signed out, takes the first profile whatever account it names, and mirrors its consent flags', async () => {
    window.localStorage.setItem('zendaro:telemetry-consent', JSON.stringify({ kept: 'yes' }));
    answerCurrentUser(() => profileOf('p-b', 'acct-b', { crash_reporting: false, anonymous_usage: true }));
    mount();
    await flush();
    expect(reads).toHaveLength(1);
    expect(seen.currentUser?.id).toBe('p-b');
    expect(seen.loading).toBe(false);
    expect(JSON.parse(window.localStorage.getItem('zendaro:telemetry-consent')!)).toEqual({ kept: 'yes', crashReporting: false, anonymousUsage: true });
  });

  it('re-reads once after three profile broadcasts within 250 ms, and never takes another profile', async () => {
    answerCurrentUser(() => profileOf('p-1', null, { display_name: 'Ana' }));
    mount();
    await flush();
    const before = reads.length;
    answerCurrentUser(() => profileOf('p-1', null, { display_name: 'Ana B' }));
    for (let i = 0; i < 3; i++) {
      host.fire('zendaro:data-changed', { kind: 'profile' });
      await act(async () => {
        await vi.advanceTimersByTimeAsync(80);
      });
    }
    host.fire('zendaro:data-changed', { kind: 'projects' });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(300);
    });
    expect(reads.length - before).toBe(1);
    expect(seen.currentUser?.display_name).toBe('Ana B');

    answerCurrentUser(() => profileOf('p-2', null));
    host.fire('zendaro:data-changed', { kind: 'profile' });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(300);
    });
    expect(seen.currentUser?.id).toBe('p-1');
  });

  it('updateUserData sends only editable keys, drops an empty e-mail, keeps a null template, and broadcasts', async () => {
    answerCurrentUser(() => profileOf('p-1', null));
    host.commands.set('update_user', (args) => ({ ...profileOf('p-1', null), ...(args.request as object) }));
    mount();
    await flush();
    await act(async () => {
      await seen.updateUserData('p-1', { email: '', avatar_url: null, default_template_id: null, theme: 'dark', id: 'x', onboarding_completed: true, nonsense: 1, currency: undefined });
    });
    expect(host.invoked('update_user')[0]!.args).toEqual({ id: 'p-1', request: { default_template_id: null, theme: 'dark' } });
    expect(seen.currentUser?.theme).toBe('dark');
    expect(host.emitted('zendaro:data-changed').map((m) => m.payload)).toEqual([{ kind: 'profile' }]);

    host.commands.set('update_user', () => {
      throw new Error('Validation error: bad');
    });
    await act(async () => {
      await expect(seen.updateUserData('p-1', { theme: 'light' })).rejects.toThrow('Validation error: bad');
    });
    expect(seen.error).toBe('Validation error: bad');
    expect(seen.currentUser?.theme).toBe('dark');
    expect(host.emitted('zendaro:data-changed')).toHaveLength(1);
  });

  it('a load begun before a sign-out changes nothing when it finishes last', async () => {
    let mismatched = true;
    answerCurrentUser(() => (mismatched ? profileOf('p-b', 'acct-b') : profileOf('p-local', null)));
    auth.value = { loading: false, user: { id: 'acct-a' } };
    const view = mount();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(500);
    });
    // Signed out mid-retry: the newer load takes the active profile; the older one, still retrying
    // against acct-a, would end in the mismatch error if it were let through.
    mismatched = false;
    auth.value = { loading: false, user: null };
    view.rerender(<UserProvider readSessionUserId={async () => null}><Probe /></UserProvider>);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(3000);
    });
    expect(seen.error).toBeNull();
    expect(seen.currentUser?.id).toBe('p-local');
    expect(seen.loading).toBe(false);
  });

  it('useUser outside the provider throws', () => {
    expect(() => render(<Probe />)).toThrow('useUser must be used within a UserProvider');
  });
});
