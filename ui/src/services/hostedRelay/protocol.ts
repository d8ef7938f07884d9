// The dashboard's hosted calls travel to the main window and back as events, so the session and
// its refresh token never leave main (two holders of one refresh token would rotate it under
// each other and sign the person out).
import type { User } from '@supabase/supabase-js';
import type { SessionStatus } from '../restoreSession';

export const HOSTED_REQUEST_EVENT = 'zendaro:hosted-request';
export const HOSTED_REPLY_EVENT = 'zendaro:hosted-reply';
export const AUTH_MIRROR_EVENT = 'zendaro:auth-mirror';
export const AUTH_MIRROR_PULL_EVENT = 'zendaro:auth-mirror-pull';
/** The dashboard asks main to retry its session restore; the answer is the next mirror. */
export const AUTH_RETRY_EVENT = 'zendaro:auth-retry-restore';

export const RELAY_TIMEOUT_MS = 15000;
export const RELAY_TIMEOUT_TEXT = `hosted relay timed out after ${RELAY_TIMEOUT_MS}ms`;

/** The windows whose requests main answers; a reply goes only to one of them. */
export const RELAY_CALLERS: readonly string[] = ['dashboard'];

export interface RelayError {
  message: string;
  code?: string;
  details?: string;
  hint?: string;
}

/** supabase-js's answer shape, so callers map errors as they would for a direct call. */
export interface RelayAnswer<T = unknown> {
  data: T | null;
  error: RelayError | null;
}

export interface HostedRequest {
  id: string;
  op: string;
  /** Null when the page sent something other than an object. */
  args: Record<string, unknown> | null;
  from: string;
}

export interface HostedReply extends RelayAnswer {
  id: string;
}

export const NOT_SIGNED_IN: RelayError = { code: '42501', message: 'not signed in' };

/** What the dashboard may know of the signed-in person: no session, no token. */
export interface MirroredUser {
  id: string;
  email: string | null;
  email_confirmed_at: string | null;
  created_at: string | null;
  user_metadata: Record<string, unknown>;
}

export interface AuthMirror {
  user: MirroredUser | null;
  sessionStatus: SessionStatus;
}

const STATUSES: readonly SessionStatus[] = ['none', 'restored', 'offline', 'revoked'];

export function mirrorOf(user: User | null, sessionStatus: SessionStatus): AuthMirror {
  return {
    user: user
      ? {
          id: user.id,
          email: user.email ?? null,
          email_confirmed_at: user.email_confirmed_at ?? null,
          created_at: user.created_at ?? null,
          user_metadata: { ...(user.user_metadata ?? {}) },
        }
      : null,
    sessionStatus,
  };
}

const optionalText = (value: unknown): value is string | null | undefined =>
  value === null || value === undefined || typeof value === 'string';

/** A mirror as received, or null when it is not one. */
export function readMirror(value: unknown): AuthMirror | null {
  if (!value || typeof value !== 'object') return null;
  const { user, sessionStatus } = value as { user?: unknown; sessionStatus?: unknown };
  if (!STATUSES.includes(sessionStatus as SessionStatus)) return null;
  if (user === null || user === undefined) return { user: null, sessionStatus: sessionStatus as SessionStatus };
  if (typeof user !== 'object') return null;
  const u = user as Record<string, unknown>;
  if (typeof u.id !== 'string' || u.id === '') return null;
  if (!optionalText(u.email) || !optionalText(u.email_confirmed_at) || !optionalText(u.created_at)) return null;
  const metadata = u.user_metadata && typeof u.user_metadata === 'object' ? (u.user_metadata as Record<string, unknown>) : {};
  return {
    user: {
      id: u.id,
      email: (u.email as string | null | undefined) ?? null,
      email_confirmed_at: (u.email_confirmed_at as string | null | undefined) ?? null,
      created_at: (u.created_at as string | null | undefined) ?? null,
      user_metadata: { ...metadata },
    },
    sessionStatus: sessionStatus as SessionStatus,
  };
}

/** A manual sync may run several 15 s hosted requests in a row. */
export const SYNC_NOW_RELAY_TIMEOUT_MS = 120000;
