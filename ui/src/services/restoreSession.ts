// The start-up refresh of the keychain's token, with four outcomes.
import { errorText } from '../platform';
import { isSupabaseConfigured, loadSupabase, type AppSupabaseClient } from './supabaseClient';
import { clearRefreshToken, loadRefreshToken } from './sessionKeychain';

export type SessionStatus = 'none' | 'restored' | 'offline' | 'revoked';

export const SESSION_REFRESH_LIMIT_MS = 8000;

// Only these answers mean the backend will never take the token again. Everything else (a rate
// limit, a server or proxy error, no network, a time-out) may pass, so the token is kept.
const REFUSAL_CODES = new Set(['refresh_token_not_found', 'refresh_token_already_used', 'session_not_found', 'session_expired']);

/** "revoked" for a refusal of the token itself, "offline" for anything that may pass. */
export function classifyRefreshFailure(error: unknown): 'revoked' | 'offline' {
  if (error && typeof error === 'object') {
    const { code, name } = error as { code?: unknown; name?: unknown };
    if (typeof code === 'string' && REFUSAL_CODES.has(code)) return 'revoked';
    // The library answers the backend's session_not_found with this error and no code.
    if (name === 'AuthSessionMissingError') return 'revoked';
  }
  return 'offline';
}

export function withTimeout<T>(work: Promise<T>, ms: number, label: string): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<never>((_, failed) => {
    timer = setTimeout(() => failed(new Error(`${label} timeout after ${ms}ms`)), ms);
  });
  return Promise.race([work, limit]).finally(() => clearTimeout(timer));
}

// The library answers a second refresh of a token that failed within the last minute from a cache,
// without asking the backend. A restore is always deliberate (start-up, the retry timer, the
// browser coming back online), so it must reach the backend.
function forgetCachedRefreshFailure(client: AppSupabaseClient): void {
  const auth = client.auth as unknown as { lastRefreshFailure?: unknown };
  if ('lastRefreshFailure' in auth) auth.lastRefreshFailure = null;
}

export interface RestoreDeps {
  configured?: boolean;
  client?: () => Promise<AppSupabaseClient>;
}

export async function restoreSession({ configured = isSupabaseConfigured, client = loadSupabase }: RestoreDeps = {}): Promise<SessionStatus> {
  if (!configured) return 'none';
  const token = await loadRefreshToken();
  if (!token) return 'none';
  const supabase = await client();
  const refused = async (error: unknown): Promise<SessionStatus> => {
    const status = classifyRefreshFailure(error);
    if (status === 'revoked') await clearRefreshToken();
    else console.warn('[AUTH] Session refresh failed; keeping the stored token:', errorText(error));
    return status;
  };
  try {
    forgetCachedRefreshFailure(supabase);
    const { data, error } = await withTimeout(
      supabase.auth.refreshSession({ refresh_token: token }),
      SESSION_REFRESH_LIMIT_MS,
      'session refresh',
    );
    if (error) return await refused(error);
    return data.session ? 'restored' : 'none';
  } catch (error) {
    return refused(error);
  }
}
