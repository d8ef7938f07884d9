import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../test/fakeHost';
import { authError, FakeAuthBackend, fakeUser, json, sessionBody } from '../../test/fakeAuthBackend';
import { resetBridge } from '../../platform';
import { memoryStoreOf, type AppSupabaseClient } from '../supabaseClient';
import { AuthController, AUTH_FLOW_TEXTS, GOOGLE_PORTS, MIRROR_WAIT_MS } from './authController';
import { AUTH_RETRY_EVENT, RELAY_TIMEOUT_MS, type AuthMirror } from '../hostedRelay/protocol';

interface Keychain {
  token: string | null;
}

function appHost(token: string | null, label = 'main') {
  const host = new FakeHost(label);
  const keychain: Keychain = { token };
  host.commands.set('session_load', () => keychain.token);
  host.commands.set('session_clear', () => {
    keychain.token = null;
    return null;
  });
  host.commands.set('session_store', (args) => {
    keychain.token = String(args.refreshToken);
    return null;
  });
  host.commands.set('clear_identity_cache', () => null);
  host.commands.set('link_auth_user', () => ({ status: 'linked' }));
  host.shellHandlers.set('oauth.listen', () => ({ port: 17866 }));
  host.shellHandlers.set('oauth.cancel', () => null);
  host.shellHandlers.set('url.open', () => null);
  return { host, keychain };
}

async function controllerFor(backend: FakeAuthBackend, view = 'main') {
  const client = await backend.client();
  const controller = new AuthController({ view, configured: true, client: async () => client, landingHtml: async () => '<p>landing</p>' });
  return { controller, client };
}

const flush = () => vi.advanceTimersByTimeAsync(0);

// The flow opens the browser after the PKCE digest, which settles off the fake clock.
async function untilOpened(host: FakeHost, times = 1) {
  await vi.waitFor(
    () => {
      const opened = host.sent.filter((m) => m.kind === 'shell' && m.op === 'url.open').length;
      if (opened < times) throw new Error('the browser is not opened yet');
    },
    { timeout: 5000, interval: 1 },
  );
}

async function started(controller: AuthController) {
  controller.start();
  for (let i = 0; i < 50 && controller.snapshot.loading; i++) await vi.advanceTimersByTimeAsync(10);
  expect(controller.snapshot.loading).toBe(false);
}

beforeEach(() => {
  vi.useFakeTimers();
  for (const level of ['info', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  resetBridge();
});

const logged = (level: 'info' | 'warn' | 'error', start: string) =>
  vi.mocked(console[level]).mock.calls.filter((call) => String(call[0]).startsWith(start));

describe('start-up restore', () => {
  it('restores, links the confirmed user, shows it only after the link, and keeps the rotated token', async () => {
    const { host, keychain } = appHost('stored-token');
    const backend = new FakeAuthBackend();
    const { controller } = await controllerFor(backend);
    const linked: unknown[] = [];
    const onLinked = (event: Event) => linked.push((event as CustomEvent).detail);
    window.addEventListener('zendaro:identity-linked', onLinked);
    let userBeforeLink: unknown = 'unset';
    host.commands.set('link_auth_user', () => {
      userBeforeLink = controller.snapshot.user;
      return { status: 'linked' };
    });
    await started(controller);
    window.removeEventListener('zendaro:identity-linked', onLinked);

    expect(controller.snapshot.sessionStatus).toBe('restored');
    expect(controller.snapshot.user?.id).toBe(backend.user.id);
    expect(controller.isAuthenticated).toBe(true);
    expect(userBeforeLink).toBeNull();
    expect(host.invoked('link_auth_user')[0].args).toEqual({
      authUserId: backend.user.id,
      email: 'ada@example.com',
      displayName: 'Ada',
      avatarUrl: null,
    });
    expect(linked).toEqual([{ authUserId: backend.user.id }]);
    expect(keychain.token).toBe(backend.lastIssuedToken);
    expect(logged('info', '[AUTH] Session restore completed')[0]).toEqual(['[AUTH] Session restore completed', 'restored']);
    controller.dispose();
  });

  it('sets an unconfirmed user without linking', async () => {
    const { host } = appHost('stored-token');
    const backend = new FakeAuthBackend();
    backend.user = fakeUser({ email_confirmed_at: null });
    const { controller } = await controllerFor(backend);
    await started(controller);
    expect(controller.snapshot.sessionStatus).toBe('restored');
    expect(controller.snapshot.user?.email_confirmed_at).toBeNull();
    expect(host.invoked('link_auth_user')).toHaveLength(0);
    controller.dispose();
  });

  it.each([
    ['identity/switch-blocked-active-session: a time entry is running', 0],
    ['Database error: disk full', 1],
  ])('a refused link (%s) signs out locally: status none, keychain and identity cache cleared', async (refusal, failureLines) => {
    const { host, keychain } = appHost('stored-token');
    host.commands.set('link_auth_user', () => {
      throw new Error(refusal);
    });
    const backend = new FakeAuthBackend();
    const { controller, client } = await controllerFor(backend);
    await started(controller);
    expect(controller.snapshot).toMatchObject({ sessionStatus: 'none', user: null, session: null });
    expect(keychain.token).toBeNull();
    expect(host.invoked('clear_identity_cache')).toHaveLength(1);
    expect((await client.auth.getSession()).data.session).toBeNull();
    expect(logged('error', '[AUTH] link_auth_user failed:')).toHaveLength(failureLines);
    controller.dispose();
  });

  it('the library dropping its session over a 429 leaves the keychain token for the next restore', async () => {
    const { host, keychain } = appHost('stored-token');
    const backend = new FakeAuthBackend();
    let limited = true;
    backend.route((r) =>
      r.path === '/token' && limited ? authError(429, 'over_request_rate_limit', 'Request rate limit reached') : undefined,
    );
    const { controller, client } = await controllerFor(backend);
    const events: string[] = [];
    client.auth.onAuthStateChange((event) => void events.push(event));
    await started(controller);
    expect(events).toContain('SIGNED_OUT');
    expect(controller.snapshot.sessionStatus).toBe('offline');
    expect(keychain.token).toBe('stored-token');
    expect(host.invoked('session_clear')).toHaveLength(0);

    // Back online: the browser's event retries at once.
    limited = false;
    window.dispatchEvent(new Event('online'));
    for (let i = 0; i < 20 && controller.snapshot.sessionStatus !== 'restored'; i++) await vi.advanceTimersByTimeAsync(10);
    expect(controller.snapshot.sessionStatus).toBe('restored');
    expect(keychain.token).toBe(backend.lastIssuedToken);
    controller.dispose();
  });

  it('retries an offline restore every 60 s and stops once restored', async () => {
    const { keychain } = appHost('stored-token');
    const backend = new FakeAuthBackend();
    let down = true;
    backend.route((r) => (r.path === '/token' && down ? 'network-down' : undefined));
    const { controller } = await controllerFor(backend);
    controller.start();
    await vi.advanceTimersByTimeAsync(9000);
    expect(controller.snapshot).toMatchObject({ sessionStatus: 'offline', loading: false });
    await vi.advanceTimersByTimeAsync(60000);
    expect(controller.snapshot.sessionStatus).toBe('offline');
    down = false;
    await vi.advanceTimersByTimeAsync(60000);
    expect(controller.snapshot.sessionStatus).toBe('restored');
    const refreshes = backend.sent('/token', 'refresh_token').length;
    await vi.advanceTimersByTimeAsync(180000);
    expect(backend.sent('/token', 'refresh_token').length).toBe(refreshes);
    expect(keychain.token).toBe(backend.lastIssuedToken);
    controller.dispose();
  });

  it('the dashboard and widget windows neither restore nor touch the keychain', async () => {
    for (const view of ['dashboard', 'mini']) {
      const { host } = appHost('stored-token', view);
      const backend = new FakeAuthBackend();
      const { controller } = await controllerFor(backend, view);
      await started(controller);
      expect(controller.snapshot.sessionStatus).toBe('none');
      expect(host.invoked()).toHaveLength(0);
      expect(backend.requests).toHaveLength(0);
      controller.dispose();
      resetBridge();
    }
  });

  it('loads no hosted client at start without a stored token, nor in the widget; the first operation loads it once', async () => {
    for (const view of ['main', 'mini']) {
      const { host, keychain } = appHost(null, view);
      const backend = new FakeAuthBackend();
      backend.route((r) => (r.path === '/token' && r.query.get('grant_type') === 'password' ? backend.session() : undefined));
      const made = await backend.client();
      const client = vi.fn(async () => made);
      const controller = new AuthController({ view, configured: true, client });
      await started(controller);
      expect(controller.snapshot.sessionStatus).toBe('none');
      expect(client).not.toHaveBeenCalled();
      await controller.signIn('ada@example.com', 'correct horse 1');
      await controller.signIn('ada@example.com', 'correct horse 1');
      expect(client).toHaveBeenCalledTimes(1);
      // Its auth events are followed from its first load: main keeps the refreshed token.
      await made.auth.refreshSession();
      expect(keychain.token).toBe(view === 'main' ? backend.lastIssuedToken : null);
      controller.dispose();
      resetBridge();
      expect(host.invoked('session_load')).toHaveLength(view === 'main' ? 1 : 0);
    }
  });

  it('a hosted client that fails to load is loaded again by the next operation', async () => {
    appHost(null);
    const backend = new FakeAuthBackend();
    backend.route((r) => (r.path === '/token' && r.query.get('grant_type') === 'password' ? backend.session() : undefined));
    const made = await backend.client();
    const client = vi.fn().mockRejectedValueOnce(new Error('chunk failed')).mockResolvedValue(made);
    const controller = new AuthController({ view: 'main', configured: true, client });
    await started(controller);
    await expect(controller.signIn('ada@example.com', 'correct horse 1')).rejects.toThrow('chunk failed');
    expect(await controller.signIn('ada@example.com', 'correct horse 1')).toMatchObject({ error: null });
    expect(client).toHaveBeenCalledTimes(2);
    controller.dispose();
  });

  it('the dashboard reports main\'s mirrored user with no session and loads no client of its own', async () => {
    const { host } = appHost(null, 'dashboard');
    let apply: ((mirror: AuthMirror) => void) | null = null;
    const client = vi.fn(async () => {
      throw new Error('the dashboard made a client');
    });
    const controller = new AuthController({ view: 'dashboard', configured: true, client, mirror: (a) => ((apply = a), () => (apply = null)) });
    controller.start();
    await flush();
    expect(controller.snapshot.loading).toBe(true);
    apply!({ user: { id: 'u-1', email: 'a@b.c', email_confirmed_at: '2026-01-01T00:00:00Z', created_at: null, user_metadata: {} }, sessionStatus: 'restored' });
    expect(controller.snapshot).toMatchObject({ loading: false, session: null, sessionStatus: 'restored', user: { id: 'u-1', email: 'a@b.c' } });
    apply!({ user: null, sessionStatus: 'none' });
    expect(controller.snapshot).toMatchObject({ user: null, session: null, sessionStatus: 'none' });
    await controller.signOut();
    expect(host.emitted('auth:request-signout').map((m) => m.target)).toEqual(['main']);
    expect(client).not.toHaveBeenCalled();
    controller.dispose();
    expect(apply).toBeNull();
    resetBridge();
  });

  it('the dashboard\'s retry asks main, answers with the next mirror or after the relay\'s wait, and never loads a client', async () => {
    const { host } = appHost(null, 'dashboard');
    let apply: ((mirror: AuthMirror) => void) | null = null;
    const client = vi.fn(async () => {
      throw new Error('the dashboard made a client');
    });
    const controller = new AuthController({ view: 'dashboard', configured: true, client, mirror: (a) => ((apply = a), () => (apply = null)) });
    controller.start();
    await flush();
    apply!({ user: null, sessionStatus: 'offline' });
    const first = controller.retryRestore();
    // Two presses while one retry waits are one request.
    expect(controller.retryRestore()).toBe(first);
    await flush();
    expect(host.emitted(AUTH_RETRY_EVENT).map((m) => m.target)).toEqual(['main']);
    apply!({ user: { id: 'u-1', email: 'a@b.c', email_confirmed_at: null, created_at: null, user_metadata: {} }, sessionStatus: 'restored' });
    await expect(first).resolves.toBe('restored');
    expect(controller.snapshot.user?.id).toBe('u-1');

    apply!({ user: null, sessionStatus: 'offline' });
    let settled: string | null = null;
    void controller.retryRestore().then((status) => (settled = status));
    await vi.advanceTimersByTimeAsync(RELAY_TIMEOUT_MS - 1);
    expect(settled).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(settled).toBe('offline');
    expect(host.emitted(AUTH_RETRY_EVENT)).toHaveLength(2);
    expect(client).not.toHaveBeenCalled();
    controller.dispose();
    resetBridge();
  });

  it('the dashboard stops waiting for a mirror after a while and reports nobody signed in', async () => {
    appHost(null, 'dashboard');
    const controller = new AuthController({ view: 'dashboard', configured: true, client: vi.fn(), mirror: () => () => undefined });
    controller.start();
    await vi.advanceTimersByTimeAsync(MIRROR_WAIT_MS - 1);
    expect(controller.snapshot.loading).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(controller.snapshot).toMatchObject({ loading: false, user: null });
    controller.dispose();
    resetBridge();
  });

  it('a build without backend settings answers "none" and refuses sign-in', async () => {
    const { host } = appHost('stored-token');
    const { createDisabledClient } = await import('../supabaseClient');
    const disabled = createDisabledClient();
    const controller = new AuthController({ view: 'main', configured: false, client: async () => disabled });
    await started(controller);
    expect(controller.snapshot.sessionStatus).toBe('none');
    expect(controller.isAuthenticated).toBe(false);
    expect(host.invoked('session_load')).toHaveLength(0);
    const signIn = await controller.signIn('a@b.co', 'password1');
    expect(signIn.error).toMatchObject({ message: 'Supabase disabled' });
    await expect(controller.signInWithGoogle()).rejects.toThrow('Supabase disabled');
    controller.dispose();
  });
});

describe('signOut', () => {
  async function signedIn() {
    const env = appHost('stored-token');
    const backend = new FakeAuthBackend();
    const { controller, client } = await controllerFor(backend);
    await started(controller);
    expect(controller.snapshot.sessionStatus).toBe('restored');
    return { ...env, backend, controller, client };
  }

  it('revokes everywhere with the session still held, then clears this device', async () => {
    const { host, keychain, backend, controller, client } = await signedIn();
    const accessToken = controller.snapshot.session!.access_token;
    await controller.signOut();
    const logouts = backend.sent('/logout');
    expect(logouts[0].query.get('scope')).toBe('global');
    expect(logouts[0].authorization).toBe(`Bearer ${accessToken}`);
    expect(controller.snapshot).toMatchObject({ sessionStatus: 'none', user: null, session: null });
    expect((await client.auth.getSession()).data.session).toBeNull();
    expect(memoryStoreOf(client as AppSupabaseClient)?.size).toBe(0);
    expect(keychain.token).toBeNull();
    expect(host.invoked('clear_identity_cache')).toHaveLength(1);
    expect(host.invoked('unlink_auth_user')).toHaveLength(0);
  });

  it('with the backend unreachable it still leaves no session, token or verifier behind', async () => {
    const { keychain, backend, controller, client } = await signedIn();
    backend.route((r) => (r.path === '/logout' ? 'network-down' : undefined));
    const done = controller.signOut();
    await vi.advanceTimersByTimeAsync(9000);
    await done;
    expect(backend.sent('/logout')[0].query.get('scope')).toBe('global');
    expect(logged('error', '[AUTH] Background revoke failed (device already cleared):')).toHaveLength(1);
    expect((await client.auth.getSession()).data.session).toBeNull();
    expect(memoryStoreOf(client as AppSupabaseClient)?.size).toBe(0);
    expect(keychain.token).toBeNull();
    expect(controller.snapshot.sessionStatus).toBe('none');
  });

  it('leaves no session in the page even when the library fails both sign-outs', async () => {
    const { keychain, controller, client } = await signedIn();
    vi.spyOn(client.auth, 'signOut').mockRejectedValue(new Error('lock lost'));
    expect(memoryStoreOf(client as AppSupabaseClient)?.size).toBeGreaterThan(0);
    await controller.signOut();
    expect(logged('error', '[AUTH] Local sign-out failed (continuing teardown):')).toHaveLength(1);
    expect(memoryStoreOf(client as AppSupabaseClient)?.size).toBe(0);
    vi.mocked(client.auth.signOut).mockRestore();
    expect((await client.auth.getSession()).data.session).toBeNull();
    expect(keychain.token).toBeNull();
  });

  it('a refresh landing during the sign-out cannot write its token back', async () => {
    const { keychain, backend, controller, client } = await signedIn();
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    backend.route((r) => (r.path === '/logout' ? gate.then(() => new Response(null, { status: 204 })) : undefined));
    const done = controller.signOut();
    await flush();
    const refreshed = client.auth.refreshSession();
    await flush();
    release();
    await refreshed;
    await vi.advanceTimersByTimeAsync(10);
    await done;
    expect(keychain.token).toBeNull();
  });
});

describe('password sign-in and verification', () => {
  it('links before showing the user and stores the token', async () => {
    const { host, keychain } = appHost(null);
    const backend = new FakeAuthBackend();
    backend.route((r) => (r.path === '/token' && r.query.get('grant_type') === 'password' ? backend.session() : undefined));
    const { controller } = await controllerFor(backend);
    await started(controller);
    const answer = await controller.signIn('ada@example.com', 'correct horse 1');
    expect(answer).toMatchObject({ error: null, needsVerification: false });
    expect(host.invoked('link_auth_user')).toHaveLength(1);
    expect(controller.snapshot.sessionStatus).toBe('restored');
    expect(keychain.token).toBe(backend.lastIssuedToken);
    controller.dispose();
  });

  it('an unconfirmed address answers needsVerification; a refused link answers AuthLinkError', async () => {
    const { host } = appHost(null);
    const backend = new FakeAuthBackend();
    let confirmed = false;
    backend.route((r) =>
      r.path === '/token' && r.query.get('grant_type') === 'password'
        ? confirmed ? backend.session() : authError(400, 'email_not_confirmed', 'Email not confirmed')
        : undefined,
    );
    const { controller } = await controllerFor(backend);
    await started(controller);
    expect(await controller.signIn('ada@example.com', 'pw')).toMatchObject({ user: null, needsVerification: true });
    confirmed = true;
    host.commands.set('link_auth_user', () => {
      throw new Error('identity/switch-blocked-active-session');
    });
    expect(await controller.signIn('ada@example.com', 'pw')).toMatchObject({
      user: null,
      error: { name: 'AuthLinkError', message: AUTH_FLOW_TEXTS.switchBlocked },
      needsVerification: false,
    });
    expect(controller.snapshot.sessionStatus).toBe('none');
    controller.dispose();
  });

  it('verifyOtp: a session is linked and kept; none answers the request-a-new-code text', async () => {
    const { keychain } = appHost(null);
    const backend = new FakeAuthBackend();
    let withSession = false;
    backend.route((r) => (r.path === '/verify' ? (withSession ? backend.session() : json(200, { user: backend.user })) : undefined));
    const { controller } = await controllerFor(backend);
    await started(controller);
    expect(await controller.verifyOtp('ada@example.com', '123456')).toEqual({ error: AUTH_FLOW_TEXTS.noSession });
    withSession = true;
    expect(await controller.verifyOtp('ada@example.com', '123456')).toEqual({ error: null });
    expect(backend.sent('/verify')[1].body).toMatchObject({ email: 'ada@example.com', token: '123456', type: 'signup' });
    expect(keychain.token).toBe(backend.lastIssuedToken);
    controller.dispose();
  });

  it('signUp sends the display name or the address part, and tells an address already registered', async () => {
    appHost(null);
    const backend = new FakeAuthBackend();
    let identities: unknown[] = [{ provider: 'email' }];
    backend.route((r) => (r.path === '/signup' ? json(200, { ...fakeUser({ email_confirmed_at: null }), identities }) : undefined));
    const { controller } = await controllerFor(backend);
    await started(controller);
    expect(await controller.signUp('grace.h@example.com', 'correct horse 1')).toMatchObject({ error: null, alreadyRegistered: false });
    expect(backend.sent('/signup')[0].body.data).toEqual({ display_name: 'grace.h' });
    identities = [];
    expect(await controller.signUp('grace.h@example.com', 'correct horse 1', 'Grace')).toMatchObject({ alreadyRegistered: true });
    expect(backend.sent('/signup')[1].body.data).toEqual({ display_name: 'Grace' });
    controller.dispose();
  });
});

describe('Google sign-in', () => {
  async function googleSetup() {
    const env = appHost(null);
    const backend = new FakeAuthBackend();
    backend.user = fakeUser({ user_metadata: { full_name: 'Ada Lovelace', picture: 'https://example.org/a.png' } });
    backend.route((r) =>
      r.path === '/token' && r.query.get('grant_type') === 'pkce' ? json(200, sessionBody(backend.user, 'google-refresh')) : undefined,
    );
    const { controller, client } = await controllerFor(backend);
    await started(controller);
    return { ...env, backend, controller, client };
  }

  const redirect = (host: FakeHost, url: string, port = 17866) => host.fire('oauth:redirect', { port, url });
  const outcome = (flow: Promise<void>) => flow.then(() => 'ok', (error: Error) => error.message);

  it('a redirect with a code exchanges it, links, keeps the token and brings the window forward', async () => {
    const { host, keychain, backend, controller } = await googleSetup();
    const flow = outcome(controller.signInWithGoogle());
    await untilOpened(host);
    expect(controller.snapshot.googleAuthPending).toBe(true);
    const listen = host.sent.find((m) => m.kind === 'shell' && m.op === 'oauth.listen')!;
    expect(listen.ports).toEqual(GOOGLE_PORTS);
    expect(listen.body).toBe('<p>landing</p>');
    const opened = host.sent.find((m) => m.kind === 'shell' && m.op === 'url.open')!;
    const url = new URL(String(opened.url));
    expect(url.pathname).toBe('/auth/v1/authorize');
    expect(url.searchParams.get('provider')).toBe('google');
    expect(url.searchParams.get('redirect_to')).toBe('http://localhost:17866');
    expect(url.searchParams.get('prompt')).toBe('select_account');
    expect(url.searchParams.get('code_challenge_method')).toBe('s256');

    redirect(host, 'http://localhost:17866/?code=auth-code-1');
    expect(await flow).toBe('ok');
    const exchange = backend.sent('/token', 'pkce')[0];
    expect(exchange.body.auth_code).toBe('auth-code-1');
    expect(typeof exchange.body.code_verifier).toBe('string');
    expect(host.invoked('link_auth_user')[0].args).toMatchObject({ displayName: 'Ada Lovelace', avatarUrl: 'https://example.org/a.png' });
    expect(controller.snapshot).toMatchObject({ sessionStatus: 'restored', googleAuthPending: false });
    expect(keychain.token).toBe('google-refresh');
    expect(host.ops).toEqual(expect.arrayContaining(['window.show main', 'window.setFocus main', 'oauth.cancel']));
    expect(host.sent.find((m) => m.op === 'oauth.cancel')?.port).toBe(17866);
    expect(host.listening.has('oauth:redirect')).toBe(false);
    expect(host.listening.has('window:focus-changed')).toBe(false);
    // Nothing of the code or the address reaches a log line.
    const lines = JSON.stringify([console.info, console.warn, console.error].flatMap((f) => vi.mocked(f).mock.calls));
    expect(lines).not.toContain('auth-code-1');
    expect(lines).not.toContain('code_challenge');
    controller.dispose();
  });

  it('a redirect without a code ends the flow with its text and frees the port', async () => {
    const { host, controller } = await googleSetup();
    const flow = outcome(controller.signInWithGoogle());
    await untilOpened(host);
    redirect(host, 'http://localhost:17866/?error=access_denied');
    expect(await flow).toBe(AUTH_FLOW_TEXTS.noCode);
    expect(host.sent.filter((m) => m.op === 'oauth.cancel').length).toBeGreaterThan(0);
    expect(controller.snapshot.googleAuthPending).toBe(false);
    expect(logged('error', '[AUTH] Google OAuth failed (wait for the redirect):')).toHaveLength(1);
    controller.dispose();
  });

  it('gives up after 300 s without a redirect', async () => {
    const { controller } = await googleSetup();
    const flow = outcome(controller.signInWithGoogle());
    await vi.advanceTimersByTimeAsync(299000);
    expect(controller.snapshot.googleAuthPending).toBe(true);
    await vi.advanceTimersByTimeAsync(1000);
    expect(await flow).toBe(AUTH_FLOW_TEXTS.googleTimedOut);
    controller.dispose();
  });

  it('back in the app for 20 s without a redirect cancels; leaving again within them stops the timer', async () => {
    const { host, controller } = await googleSetup();
    const flow = outcome(controller.signInWithGoogle());
    await untilOpened(host);
    host.fire('window:focus-changed', { focused: true });
    await vi.advanceTimersByTimeAsync(15000);
    host.fire('window:focus-changed', { focused: false });
    await vi.advanceTimersByTimeAsync(60000);
    expect(controller.snapshot.googleAuthPending).toBe(true);
    host.fire('window:focus-changed', { focused: true });
    await vi.advanceTimersByTimeAsync(19999);
    expect(controller.snapshot.googleAuthPending).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(await flow).toBe(AUTH_FLOW_TEXTS.googleCancelled);
    expect(logged('warn', '[AUTH] Google OAuth: app focused without redirect; cancelling pending flow')).toHaveLength(1);
    controller.dispose();
  });

  it('a second start while one runs throws; after it ends a new one may start', async () => {
    const { host, controller } = await googleSetup();
    const first = outcome(controller.signInWithGoogle());
    await untilOpened(host);
    await expect(controller.signInWithGoogle()).rejects.toThrow(AUTH_FLOW_TEXTS.googleInProgress);
    controller.cancelGoogleSignIn();
    expect(await first).toBe(AUTH_FLOW_TEXTS.googleCancelled);
    const second = outcome(controller.signInWithGoogle());
    await untilOpened(host, 2);
    redirect(host, 'http://localhost:17866/?code=c2');
    expect(await second).toBe('ok');
    controller.dispose();
  });

  it('settles once: a code wins over a later error redirect, the timer and a refocus', async () => {
    const { host, backend, controller } = await googleSetup();
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    backend.route((r) =>
      r.path === '/token' && r.query.get('grant_type') === 'pkce' ? gate.then(() => json(200, sessionBody(backend.user, 'g'))) : undefined,
    );
    const flow = outcome(controller.signInWithGoogle());
    await untilOpened(host);
    redirect(host, 'http://localhost:17866/?code=first');
    redirect(host, 'http://localhost:17866/?error=late');
    redirect(host, 'not a url');
    await flush();
    release();
    expect(await flow).toBe('ok');
    expect(backend.sent('/token', 'pkce')).toHaveLength(1);
    expect(backend.sent('/token', 'pkce')[0].body.auth_code).toBe('first');
    controller.dispose();
  });

  it("ignores another listener's port and cancels cleanly when asked with no flow", async () => {
    const { host, controller } = await googleSetup();
    controller.cancelGoogleSignIn();
    expect(controller.snapshot.googleAuthPending).toBe(false);
    const flow = outcome(controller.signInWithGoogle());
    await untilOpened(host);
    redirect(host, 'http://localhost:17865/?code=other', 17865);
    await flush();
    expect(controller.snapshot.googleAuthPending).toBe(true);
    redirect(host, 'http://localhost:17866/?code=mine');
    expect(await flow).toBe('ok');
    controller.dispose();
  });
});
