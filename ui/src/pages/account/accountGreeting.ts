// How the start-up screen greets someone who has just signed in, and the name on "Continue as".
import { accountFirstName } from '../../onboarding/accountFirstName';
import type { AccountMethod } from './accountFlow';

/** The parts of a hosted user the greeting reads. */
export interface GreetingUser {
  email?: string | null;
  created_at?: string | null;
  user_metadata?: Record<string, unknown> | null;
}

export interface AccountGreeting {
  kind: 'new' | 'returning';
  name: string;
}

const NEW_ACCOUNT_WINDOW_MS = 600_000;

function metaText(user: GreetingUser, key: string): string | undefined {
  const value = user.user_metadata?.[key];
  return typeof value === 'string' && value.trim() !== '' ? value : undefined;
}

function greetingKind(method: AccountMethod, user: GreetingUser, now: number): AccountGreeting['kind'] {
  if (method === 'signup') return 'new';
  if (method === 'signin' || method === 'session') return 'returning';
  // A Google account made in the last ten minutes was made by this sign-in.
  const created = user.created_at ? Date.parse(user.created_at) : Number.NaN;
  return Number.isFinite(created) && now - created > NEW_ACCOUNT_WINDOW_MS ? 'returning' : 'new';
}

export function accountGreeting(method: AccountMethod, user: GreetingUser, now: number = Date.now()): AccountGreeting {
  const name = accountFirstName({
    givenName: metaText(user, 'given_name'),
    fullName: metaText(user, 'full_name') ?? metaText(user, 'name'),
    displayName: metaText(user, 'display_name'),
    email: user.email ?? '',
  });
  return { kind: greetingKind(method, user, now), name };
}

export function accountDisplayName(user: GreetingUser | null | undefined): string | undefined {
  if (!user) return undefined;
  const name = accountGreeting('session', user).name;
  if (name) return name;
  const email = (user.email ?? '').trim();
  return email || undefined;
}
