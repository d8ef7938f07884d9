// One window's authentication: its state, the start-up restore, every sign-in operation, sign-out,
// the Google loopback flow and the keychain follower. AuthProvider shows it to React.
import type { AuthChangeEvent, EmailOtpType, Session, User } from '@supabase/supabase-js';
import {
  cancelOAuthListener,
  emitTo,
  errorText,
  getCurrentWindow,
  invoke,
  onOAuthRedirect,
  openExternalUrl,
  startOAuthListener,
  type Unlisten,
} from '../../platform';
import { isEmailNotConfirmed, shortId, SUPABASE_DISABLED } from '../authMessages';
import { restoreSession, withTimeout, type SessionStatus } from '../restoreSession';
import { clearIdentityCache, clearRefreshToken, storeRefreshToken } from '../sessionKeychain';
import { forgetLocalSession, type AppSupabaseClient } from '../supabaseClient';
import { linkArguments } from './linkArguments';
import type { MirrorSource } from '../hostedRelay/authMirror';
import { AUTH_RETRY_EVENT, RELAY_TIMEOUT_MS, type AuthMirror } from '../hostedRelay/protocol';

export type { SessionStatus };

export interface AuthState {
  user: User | null;
  session: Session | null;
  loading: boolean;
  sessionStatus: SessionStatus;
  googleAuthPending: boolean;
}

/** An error as the operations answer it: the library's error, or a text of ours. */
export type AuthFailure = { name?: string; message: string; code?: string; status?: number } | string;

export const AUTH_LIMITS = {
  restoreMs: 12000,
  localSignOutMs: 4000,
  globalSignOutMs: 4000,
  googleFlowMs: 300000,
  focusAbandonMs: 20000,
  offlineRetryMs: 60000,
} as const;

export const GOOGLE_PORTS = [17865, 17866, 17867];

export const AUTH_FLOW_TEXTS = {
  googleInProgress: 'Google sign-in is already in progress.',
  googleCancelled: 'Google sign-in cancelled.',
  googleTimedOut: 'Google sign-in timed out. Please try again.',
  noCode: 'OAuth redirect did not include a code.',
  noOAuthUrl: 'Supabase returned no OAuth URL.',
  noSession: 'Verification did not return a session. Request a new code and try again.',
  switchBlocked: 'Stop the current tracking session before switching accounts.',
  linkFailed: 'Could not activate local data for this account. Please try again.',
} as const;

const SWITCH_BLOCKED_MARKER = 'identity/switch-blocked-active-session';
export const IDENTITY_LINKED_EVENT = 'zendaro:identity-linked';

export interface AuthControllerDeps {
  view: string;
  configured: boolean;
  client: () => Promise<AppSupabaseClient>;
  /** The landing page the listener answers the browser with. */
  landingHtml?: () => Promise<string>;
  /** The dashboard and the widget follow main's sign-in through this and holds no session of its own. */
  mirror?: MirrorSource;
}

/** How long the dashboard waits for main's first mirror before it reports nobody signed in. */
export const MIRROR_WAIT_MS = 4000;

class FlowError extends Error {}

interface GoogleFlow {
  abort: AbortController;
  port: number | null;
}

const loadLandingHtml = async () => (await import('../oauthLanding')).buildOAuthLandingHtml();

export class AuthController {
  private state: AuthState = { user: null, session: null, loading: true, sessionStatus: 'none', googleAuthPending: false };
  private readonly listeners = new Set<() => void>();
  private readonly stops: Array<() => void> = [];
  private started = false;
  private attached = 0;
  private disposed = false;
  /** Restores and sign-ins in progress: auth events then leave session and user alone. */
  private busy = 0;
  /** Set by every teardown so a refresh landing during sign-out cannot store its token again. */
  private storeSuppressed = false;
  private tearingDown = false;
  private retrying: Promise<SessionStatus> | null = null;
  private retryTimer: ReturnType<typeof setInterval> | null = null;
  private flow: GoogleFlow | null = null;
  private clientLoad: Promise<AppSupabaseClient> | null = null;
  /** Mirrored retries waiting for main's next mirror. */
  private readonly mirrorWaiters = new Set<() => void>();

  constructor(private readonly deps: AuthControllerDeps) {}

  get snapshot(): AuthState {
    return this.state;
  }

  get isAuthenticated(): boolean {
    return this.state.user !== null && this.deps.configured;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private set(patch: Partial<AuthState>): void {
    if (this.disposed) return;
    const next = { ...this.state, ...patch };
    if (Object.keys(patch).every((key) => next[key as keyof AuthState] === this.state[key as keyof AuthState])) return;
    this.state = next;
    if ('sessionStatus' in patch) this.followStatus();
    for (const listener of [...this.listeners]) listener();
  }

  /** The hosted client, loaded on first use; its auth events are followed from then on. */
  private client(): Promise<AppSupabaseClient> {
    if (!this.clientLoad) {
      this.clientLoad = this.deps.client().then(
        (client) => {
          if (!this.disposed) {
            const { data } = client.auth.onAuthStateChange((event, session) => this.onAuthEvent(event, session));
            this.stops.push(() => data.subscription.unsubscribe());
          }
          return client;
        },
        (error: unknown) => {
          // A failed load is tried again by the next operation.
          this.clientLoad = null;
          throw error;
        },
      );
    }
    return this.clientLoad;
  }

  private get isMain(): boolean {
    return this.deps.view === 'main';
  }

  // ---- start-up -------------------------------------------------------------------------------

  start(): void {
    if (this.started) return;
    this.started = true;
    void this.boot();
  }

  /** Starts on the first attach; disposes once the last one leaves and none came back in the meantime. */
  attach(): () => void {
    this.attached += 1;
    this.start();
    return () => {
      this.attached -= 1;
      // StrictMode detaches and attaches again in the same commit; that is no unmount.
      queueMicrotask(() => {
        if (this.attached === 0) this.dispose();
      });
    };
  }

  dispose(): void {
    this.disposed = true;
    this.stopRetrying();
    for (const stop of this.stops.splice(0)) stop();
    for (const done of [...this.mirrorWaiters]) done();
    if (this.flow) this.flow.abort.abort();
  }

  private get mirrored(): boolean {
    return !this.isMain && this.deps.mirror !== undefined;
  }

  private followMirror(source: MirrorSource): void {
    const wait = setTimeout(() => this.set({ loading: false }), MIRROR_WAIT_MS);
    const stop = source((mirror) => {
      clearTimeout(wait);
      this.applyMirror(mirror);
    });
    this.stops.push(() => {
      clearTimeout(wait);
      stop();
    });
  }

  private applyMirror(mirror: AuthMirror): void {
    const user = mirror.user
      ? ({ app_metadata: {}, aud: 'authenticated', ...mirror.user, email: mirror.user.email ?? undefined } as unknown as User)
      : null;
    const same = this.state.user && user && JSON.stringify(this.state.user) === JSON.stringify(user);
    this.set({ user: same ? this.state.user : user, session: null, sessionStatus: mirror.sessionStatus, loading: false });
    for (const done of [...this.mirrorWaiters]) done();
  }

  private async boot(): Promise<void> {
    if (this.mirrored) {
      // No client in this page: its hosted calls go through main, so no token ever arrives here.
      this.followMirror(this.deps.mirror!);
      return;
    }
    if (!this.isMain) {
      // Its client loads with its first operation; at start nothing here needs the library.
      this.set({ sessionStatus: 'none', loading: false });
      return;
    }
    this.busy += 1;
    let timedOut = false;
    try {
      await withTimeout(
        (async () => {
          // The client loads only for a stored token: a start with none never needs the library.
          const status = await restoreSession({ configured: this.deps.configured, client: () => this.client() });
          if (timedOut) return;
          console.info('[AUTH] Session restore completed', status);
          this.set({ sessionStatus: status });
          if (status !== 'restored') return;
          await this.adoptRestored(await this.client(), () => timedOut);
        })(),
        AUTH_LIMITS.restoreMs,
        'auth initialization',
      );
    } catch (error) {
      timedOut = true;
      console.error('[AUTH] Session restore failed:', errorText(error));
      this.set({ session: null, user: null, sessionStatus: 'offline' });
    } finally {
      this.busy -= 1;
      console.info('[AUTH] Session restore boot finished');
      this.set({ loading: false });
    }
  }

  /** After a "restored" restore: read the session, link a confirmed user, then show it. */
  private async adoptRestored(client: AppSupabaseClient, stale: () => boolean): Promise<SessionStatus> {
    const { data } = await client.auth.getSession();
    const session = data.session;
    if (stale()) return 'offline';
    console.info('[AUTH] Restored Supabase session loaded', Boolean(session), shortId(session?.user?.id));
    if (session?.user?.email_confirmed_at) {
      const failure = await this.linkAfterAuth(client, session);
      if (failure) {
        this.set({ sessionStatus: 'none' });
        return 'none';
      }
    }
    if (stale()) return 'offline';
    this.set({ session, user: session?.user ?? null });
    return 'restored';
  }

  private onAuthEvent(event: AuthChangeEvent, session: Session | null): void {
    if (this.isMain && this.deps.configured) this.followKeychain(event, session);
    if (this.busy > 0 && session?.user) return;
    this.set({ session, user: session?.user ?? null });
  }

  private followKeychain(event: AuthChangeEvent, session: Session | null): void {
    if (event === 'SIGNED_IN') this.storeSuppressed = false;
    if ((event === 'SIGNED_IN' || event === 'TOKEN_REFRESHED') && session?.refresh_token && !this.storeSuppressed) {
      void storeRefreshToken(session.refresh_token);
    }
    // The library also signs out by itself when a refresh is refused for a passing reason (a rate
    // limit); the keychain's token then stays for the next restore.
    if (event === 'SIGNED_OUT' && this.tearingDown) void clearRefreshToken();
  }

  // ---- offline retry --------------------------------------------------------------------------

  private readonly onOnline = () => void this.retryRestore();

  private followStatus(): void {
    if (this.state.sessionStatus === 'offline' && this.isMain) {
      if (this.retryTimer) return;
      this.retryTimer = setInterval(() => void this.retryRestore(), AUTH_LIMITS.offlineRetryMs);
      window.addEventListener('online', this.onOnline);
    } else {
      this.stopRetrying();
    }
  }

  private stopRetrying(): void {
    if (this.retryTimer) clearInterval(this.retryTimer);
    this.retryTimer = null;
    window.removeEventListener('online', this.onOnline);
  }

  retryRestore(): Promise<SessionStatus> {
    // The timer and the online event may meet; one retry answers both.
    if (!this.retrying) {
      this.retrying = (this.mirrored ? this.retryThroughMain() : this.runRetry()).finally(() => {
        this.retrying = null;
      });
    }
    return this.retrying;
  }

  /** Main holds the only session: it retries, and its next mirror (or the relay's time-out) answers. */
  private retryThroughMain(): Promise<SessionStatus> {
    return new Promise<SessionStatus>((resolve) => {
      const done = () => {
        clearTimeout(timer);
        this.mirrorWaiters.delete(done);
        resolve(this.state.sessionStatus);
      };
      const timer = setTimeout(done, RELAY_TIMEOUT_MS);
      this.mirrorWaiters.add(done);
      emitTo('main', AUTH_RETRY_EVENT).catch((error) => {
        console.warn('[AUTH] Could not ask main to retry the session restore:', errorText(error));
        done();
      });
    });
  }

  private async runRetry(): Promise<SessionStatus> {
    this.busy += 1;
    let timedOut = false;
    try {
      const client = await this.client();
      return await withTimeout(
        (async (): Promise<SessionStatus> => {
          const status = await restoreSession({ configured: this.deps.configured, client: async () => client });
          if (timedOut) return 'offline';
          this.set({ sessionStatus: status });
          if (status !== 'restored') return status;
          return this.adoptRestored(client, () => timedOut);
        })(),
        AUTH_LIMITS.restoreMs,
        'auth retry',
      );
    } catch (error) {
      timedOut = true;
      console.error('[AUTH] Session retry failed:', errorText(error));
      this.set({ sessionStatus: 'offline' });
      return 'offline';
    } finally {
      this.busy -= 1;
    }
  }

  // ---- linking and teardown -------------------------------------------------------------------

  /** Null on success; on failure the user is already signed out locally and the text is answered. */
  private async linkAfterAuth(client: AppSupabaseClient, session: Session | null): Promise<string | null> {
    const user = session?.user;
    if (!user) return null;
    console.info('[AUTH] linkAfterAuth: invoking link_auth_user', shortId(user.id), Boolean(user.email));
    try {
      await invoke('link_auth_user', linkArguments(user));
    } catch (error) {
      const text = errorText(error);
      await this.teardown(client);
      if (text.includes(SWITCH_BLOCKED_MARKER)) return AUTH_FLOW_TEXTS.switchBlocked;
      console.error('[AUTH] link_auth_user failed:', text);
      return AUTH_FLOW_TEXTS.linkFailed;
    }
    console.info('[AUTH] linkAfterAuth: link_auth_user completed');
    window.dispatchEvent(new CustomEvent(IDENTITY_LINKED_EVENT, { detail: { authUserId: user.id } }));
    return null;
  }

  private async teardown(client: AppSupabaseClient): Promise<void> {
    this.storeSuppressed = true;
    this.tearingDown = true;
    try {
      try {
        const { error } = await withTimeout(client.auth.signOut({ scope: 'local' }), AUTH_LIMITS.localSignOutMs, 'local sign-out');
        if (error) console.error('[AUTH] Local sign-out failed (continuing teardown):', errorText(error));
      } catch (error) {
        console.error('[AUTH] Local sign-out failed (continuing teardown):', errorText(error));
      }
      // Whatever the library answered, no session and no PKCE verifier stay in this page.
      forgetLocalSession(client);
      this.set({ user: null, session: null, sessionStatus: 'none' });
      await clearRefreshToken();
      await clearIdentityCache();
    } finally {
      this.tearingDown = false;
    }
  }

  /** Revokes the session everywhere while the client still holds it, then signs this device out. */
  async signOut(): Promise<void> {
    if (this.mirrored) {
      await emitTo('main', 'auth:request-signout');
      return;
    }
    const client = await this.client();
    this.storeSuppressed = true;
    try {
      const { error } = await withTimeout(client.auth.signOut({ scope: 'global' }), AUTH_LIMITS.globalSignOutMs, 'global sign-out');
      if (error) console.error('[AUTH] Background revoke failed (device already cleared):', errorText(error));
    } catch (error) {
      console.error('[AUTH] Background revoke failed (device already cleared):', errorText(error));
    }
    await this.teardown(client);
  }

  // ---- e-mail and password --------------------------------------------------------------------

  async signUp(email: string, password: string, displayName?: string) {
    const client = await this.client();
    const name = displayName?.trim() || email.split('@')[0];
    const { data, error } = await client.auth.signUp({ email, password, options: { data: { display_name: name } } });
    if (error) console.error('[AUTH] Sign up error:', errorText(error));
    const alreadyRegistered = !error && Array.isArray(data.user?.identities) && data.user.identities.length === 0;
    return { user: data.user ?? null, error: error ?? null, alreadyRegistered };
  }

  async verifyOtp(email: string, token: string, type: EmailOtpType = 'signup'): Promise<{ error: AuthFailure | null }> {
    const client = await this.client();
    this.busy += 1;
    try {
      const { data, error } = await client.auth.verifyOtp({ email, token, type });
      if (error) {
        console.error('[AUTH] OTP verify error:', errorText(error));
        return { error };
      }
      if (!data.session) return { error: AUTH_FLOW_TEXTS.noSession };
      const failure = await this.linkAfterAuth(client, data.session);
      if (failure) return { error: failure };
      this.adopt(data.session);
      return { error: null };
    } finally {
      this.busy -= 1;
    }
  }

  async resendOtp(email: string): Promise<{ error: AuthFailure | null }> {
    const client = await this.client();
    const { error } = await client.auth.resend({ type: 'signup', email });
    if (error) {
      console.error('[AUTH] OTP resend error:', errorText(error));
      return { error };
    }
    return { error: null };
  }

  async signIn(email: string, password: string) {
    const client = await this.client();
    this.busy += 1;
    try {
      const { data, error } = await client.auth.signInWithPassword({ email, password });
      if (error) {
        console.error('[AUTH] Sign in error:', errorText(error));
        return { user: null, error: error as AuthFailure, needsVerification: isEmailNotConfirmed(error) };
      }
      const failure = await this.linkAfterAuth(client, data.session);
      if (failure) return { user: null, error: { message: failure, name: 'AuthLinkError' } as AuthFailure, needsVerification: false };
      this.adopt(data.session);
      return { user: data.user, error: null, needsVerification: false };
    } finally {
      this.busy -= 1;
    }
  }

  async resetPassword(email: string): Promise<{ error: AuthFailure | null }> {
    const client = await this.client();
    const { error } = await client.auth.resetPasswordForEmail(email);
    if (error) console.error('[AUTH] Password reset error:', errorText(error));
    return { error: error ?? null };
  }

  /** A session made here, already linked: show it and keep its token. */
  private adopt(session: Session | null): void {
    this.set({ session, user: session?.user ?? null, sessionStatus: 'restored' });
    if (session?.refresh_token && this.isMain) void storeRefreshToken(session.refresh_token);
  }

  // ---- Google ---------------------------------------------------------------------------------

  cancelGoogleSignIn(): void {
    const flow = this.flow;
    if (!flow) {
      this.set({ googleAuthPending: false });
      return;
    }
    if (!flow.abort.signal.aborted) flow.abort.abort();
    if (flow.port !== null) {
      cancelOAuthListener(flow.port).catch((error: unknown) => console.error('[AUTH] Google OAuth cancel failed:', errorText(error)));
    }
  }

  async signInWithGoogle(): Promise<void> {
    if (!this.deps.configured) throw new Error(SUPABASE_DISABLED);
    if (this.flow && !this.flow.abort.signal.aborted) throw new Error(AUTH_FLOW_TEXTS.googleInProgress);
    const flow: GoogleFlow = { abort: new AbortController(), port: null };
    this.flow = flow;
    this.set({ googleAuthPending: true });
    this.busy += 1;
    let step = 'start the loopback listener';
    let flowTimer: ReturnType<typeof setTimeout> | undefined;
    let focusTimer: ReturnType<typeof setTimeout> | undefined;
    let stopRedirects: Unlisten | null = null;
    let stopFocus: Unlisten | null = null;
    let stopAbort: (() => void) | null = null;
    const cancelled = () => new FlowError(AUTH_FLOW_TEXTS.googleCancelled);
    const checkAbort = () => {
      if (flow.abort.signal.aborted) throw cancelled();
    };
    try {
      const client = await this.client();
      const body = await (this.deps.landingHtml ?? loadLandingHtml)();
      checkAbort();
      console.info('[AUTH] Google OAuth: starting loopback listener');
      const port = await startOAuthListener(GOOGLE_PORTS, body);
      flow.port = port;
      console.info('[AUTH] Google OAuth: loopback listener ready', port);
      checkAbort();

      let settled = false;
      let resolveCode!: (code: string) => void;
      let rejectCode!: (error: Error) => void;
      const code = new Promise<string>((resolve, reject) => {
        resolveCode = resolve;
        rejectCode = reject;
      });
      // Keeps an early rejection from being reported as unhandled before the flow awaits it.
      code.catch(() => undefined);
      const settle = (outcome: { code: string } | { error: Error }) => {
        if (settled) return;
        settled = true;
        if ('code' in outcome) resolveCode(outcome.code);
        else rejectCode(outcome.error);
      };
      const onAbort = () => settle({ error: cancelled() });
      flow.abort.signal.addEventListener('abort', onAbort);
      stopAbort = () => flow.abort.signal.removeEventListener('abort', onAbort);
      flowTimer = setTimeout(() => settle({ error: new FlowError(AUTH_FLOW_TEXTS.googleTimedOut) }), AUTH_LIMITS.googleFlowMs);

      step = 'listen for the redirect';
      stopRedirects = await onOAuthRedirect((redirect) => {
        if (redirect.port !== port) return;
        let found: string | null;
        try {
          found = new URL(redirect.url).searchParams.get('code');
        } catch (error) {
          settle({ error: error instanceof Error ? error : new Error(errorText(error)) });
          return;
        }
        if (found) {
          console.info('[AUTH] Google OAuth: redirect code received');
          settle({ code: found });
        } else {
          settle({ error: new FlowError(AUTH_FLOW_TEXTS.noCode) });
        }
      });
      checkAbort();

      step = 'ask Supabase for the Google URL';
      console.info('[AUTH] Google OAuth: requesting Supabase auth URL');
      const { data, error } = await client.auth.signInWithOAuth({
        provider: 'google',
        options: { redirectTo: `http://localhost:${port}`, skipBrowserRedirect: true, queryParams: { prompt: 'select_account' } },
      });
      if (error) throw error;
      if (!data?.url) throw new FlowError(AUTH_FLOW_TEXTS.noOAuthUrl);
      checkAbort();

      step = 'open the browser';
      console.info('[AUTH] Google OAuth: opening system browser');
      await openExternalUrl(data.url);
      checkAbort();

      // Back in the app without a redirect: the person gave up in the browser.
      try {
        stopFocus = await getCurrentWindow().onFocusChanged((focused) => {
          if (focusTimer) clearTimeout(focusTimer);
          focusTimer = undefined;
          if (!focused || settled) return;
          focusTimer = setTimeout(() => {
            if (settled) return;
            console.warn('[AUTH] Google OAuth: app focused without redirect; cancelling pending flow');
            settle({ error: cancelled() });
          }, AUTH_LIMITS.focusAbandonMs);
        });
      } catch (error) {
        console.warn('[AUTH] Google OAuth: focus-abandon listener unavailable:', errorText(error));
      }

      step = 'wait for the redirect';
      const authCode = await code;
      checkAbort();

      step = 'exchange the code';
      console.info('[AUTH] Google OAuth: exchanging code for session');
      const exchanged = await client.auth.exchangeCodeForSession(authCode);
      if (exchanged.error) throw exchanged.error;
      const session = exchanged.data.session;
      console.info('[AUTH] Google OAuth: session exchange completed', shortId(session?.user?.id));
      checkAbort();

      step = 'link the account';
      const failure = await this.linkAfterAuth(client, session);
      if (failure) throw new FlowError(failure);

      this.adopt(session);
      console.info('[AUTH] Google OAuth: local auth state updated');
      try {
        const main = getCurrentWindow();
        await main.show();
        await main.setFocus();
      } catch {
        // Bringing the window forward is a courtesy.
      }
    } catch (error) {
      console.error(`[AUTH] Google OAuth failed (${step}):`, errorText(error));
      throw error;
    } finally {
      this.busy -= 1;
      if (flowTimer) clearTimeout(flowTimer);
      if (focusTimer) clearTimeout(focusTimer);
      stopAbort?.();
      stopRedirects?.();
      stopFocus?.();
      if (flow.port !== null) cancelOAuthListener(flow.port).catch(() => undefined);
      if (this.flow === flow) {
        this.flow = null;
        this.set({ googleAuthPending: false });
      }
    }
  }
}
