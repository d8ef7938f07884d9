// Every window's current local profile: loaded for the signed-in account, kept in step with other
// windows, and the one road by which screens change it.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { isDesktopHost } from '../../platform';
import { useAuth } from '../auth/AuthProvider';
import { IDENTITY_LINKED_EVENT } from '../auth/authController';
import { broadcastDataChanged, listenDataChanged } from '../dataChanged';
import { loadSupabase } from '../supabaseClient';
import { mirrorTelemetryConsent } from '../telemetry';
import { adoptAccountTheme } from '../theme';
import { UserCommands, type CreateUserRequest } from './userCommands';
import { buildUpdateRequest, type UserProfile } from './userProfile';

export const PROFILE_MISMATCH_ERROR = 'Active local profile does not match the signed-in Supabase account.';
export const NO_PROFILE_ERROR = 'No active local profile is available for the signed-in Supabase account.';

/** Waits between reads while the active profile still belongs to another account. */
export const PROFILE_RETRY_WAITS_MS = [120, 240, 360, 480] as const;
export const PROFILE_BROADCAST_SETTLE_MS = 250;

export interface CreateUserInput {
  display_name?: string | null;
  email?: string | null;
  timezone?: string | null;
  daily_goal_hours?: number | null;
}

export interface UserContextValue {
  currentUser: UserProfile | null;
  loading: boolean;
  error: string | null;
  setCurrentUser: (user: UserProfile | null) => void;
  refreshUser: (expectedAuthUserId?: string | null) => Promise<void>;
  createUser: (input: CreateUserInput) => Promise<UserProfile>;
  updateUserData: (id: string, changes: Record<string, unknown>) => Promise<UserProfile>;
  markOnboardingComplete: (id: string, step: string) => Promise<UserProfile>;
}

const UserContext = createContext<UserContextValue | null>(null);

export function useUser(): UserContextValue {
  const value = useContext(UserContext);
  if (!value) throw new Error('useUser must be used within a UserProvider');
  return value;
}

/** A fixed profile for a surface that only draws what it was handed (the journey's timeline frame). */
export function StaticUserProvider({ value, children }: { value: UserContextValue; children: ReactNode }) {
  return <UserContext.Provider value={value}>{children}</UserContext.Provider>;
}

/** The signed-in profile, or null outside a provider (a surface drawn on its own). */
export function useCurrentUserOrNull(): UserProfile | null {
  return useContext(UserContext)?.currentUser ?? null;
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : typeof error === 'string' ? error : String(error));
const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

async function hostedSessionUserId(): Promise<string | null> {
  try {
    const { data } = await (await loadSupabase()).auth.getSession();
    return data.session?.user?.id ?? null;
  } catch {
    return null;
  }
}

export interface UserProviderProps {
  children: ReactNode;
  /** The hosted client's own session read; tests hand in theirs. */
  readSessionUserId?: () => Promise<string | null>;
}

export function UserProvider({ children, readSessionUserId = hostedSessionUserId }: UserProviderProps) {
  const { loading: authLoading, user } = useAuth();
  const sessionUserId = user?.id ?? null;
  const [currentUser, setCurrentUserState] = useState<UserProfile | null>(null);
  const [rawLoading, setRawLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const held = useRef<UserProfile | null>(null);
  const sessionRef = useRef(sessionUserId);
  sessionRef.current = sessionUserId;
  // Loads overlap; only the latest one started may set the state, so a load begun before a
  // sign-out cannot land its mismatch error after it.
  const latest = useRef(0);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const store = useCallback((profile: UserProfile | null) => {
    held.current = profile;
    setCurrentUserState(profile);
  }, []);

  const loadCurrentUser = useCallback(
    async (expected: string | null) => {
      const run = ++latest.current;
      const current = () => alive.current && run === latest.current;
      setRawLoading(true);
      setError(null);
      store(null);
      try {
        for (const pause of PROFILE_RETRY_WAITS_MS) {
          const profile = await UserCommands.getCurrentUser();
          if (!current()) return;
          if (!expected || profile?.auth_user_id === expected) {
            store(profile ?? null);
            return;
          }
          await wait(pause);
          if (!current()) return;
        }
        const profile = await UserCommands.getCurrentUser();
        if (!current()) return;
        if (expected && !profile) throw new Error(NO_PROFILE_ERROR);
        if (expected && profile?.auth_user_id !== expected) throw new Error(PROFILE_MISMATCH_ERROR);
        store(profile ?? null);
      } catch (failure) {
        if (!current()) return;
        console.error('Failed to load current user:', failure);
        setError(messageOf(failure));
        store(null);
      } finally {
        if (current()) setRawLoading(false);
      }
    },
    [store],
  );

  const refreshUser = useCallback(
    async (...args: [expectedAuthUserId?: string | null]) => {
      const run = ++latest.current;
      const current = () => alive.current && run === latest.current;
      setError(null);
      try {
        const expected = args.length > 0 ? (args[0] ?? null) : ((await readSessionUserId()) ?? sessionRef.current);
        const profile = await UserCommands.getCurrentUser();
        if (!current()) return;
        if (expected && profile?.auth_user_id !== expected) throw new Error(PROFILE_MISMATCH_ERROR);
        store(profile ?? null);
      } catch (failure) {
        if (!current()) return;
        console.error('Failed to refresh user:', failure);
        setError(messageOf(failure));
        store(null);
      } finally {
        // A refresh supersedes a load still running, so it ends that load's loading too.
        if (current()) setRawLoading(false);
      }
    },
    [readSessionUserId, store],
  );

  useEffect(() => {
    if (authLoading) return;
    void loadCurrentUser(sessionUserId);
  }, [authLoading, sessionUserId, loadCurrentUser]);

  useEffect(() => {
    if (!sessionUserId) return;
    const onLinked = (event: Event) => {
      const detail = (event as CustomEvent<{ authUserId?: unknown }>).detail;
      const id = typeof detail?.authUserId === 'string' && detail.authUserId ? detail.authUserId : sessionUserId;
      void loadCurrentUser(id);
    };
    window.addEventListener(IDENTITY_LINKED_EVENT, onLinked);
    return () => window.removeEventListener(IDENTITY_LINKED_EVENT, onLinked);
  }, [sessionUserId, loadCurrentUser]);

  useEffect(() => {
    if (error === PROFILE_MISMATCH_ERROR && sessionUserId) void loadCurrentUser(sessionUserId);
  }, [error, sessionUserId, loadCurrentUser]);

  useEffect(() => {
    if (!isDesktopHost()) return;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const stop = listenDataChanged(() => {
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = null;
        UserCommands.getCurrentUser()
          .then((next) => {
            const before = held.current;
            if (!alive.current || !before || !next || before.id !== next.id) return;
            store(next);
            console.info('[USER_CONTEXT] Profile refreshed from cross-window broadcast (B-071)');
          })
          .catch(() => undefined);
      }, PROFILE_BROADCAST_SETTLE_MS);
    }, ['profile']);
    return () => {
      stop();
      if (timer) clearTimeout(timer);
    };
  }, [store]);

  useEffect(() => {
    if (!currentUser) return;
    mirrorTelemetryConsent({
      crashReporting: typeof currentUser.crash_reporting === 'boolean' ? currentUser.crash_reporting : true,
      anonymousUsage: typeof currentUser.anonymous_usage === 'boolean' ? currentUser.anonymous_usage : false,
    });
  }, [currentUser]);

  const theme = currentUser?.theme;
  useEffect(() => {
    if (typeof theme === 'string' && theme) adoptAccountTheme(theme);
  }, [theme]);

  const createUser = useCallback(
    async (input: CreateUserInput) => {
      setError(null);
      const request: CreateUserRequest = {
        display_name: input.display_name,
        email: input.email,
        timezone: input.timezone,
        daily_goal_hours: input.daily_goal_hours ?? null,
      };
      try {
        const created = await UserCommands.createUser(request);
        store(created);
        return created;
      } catch (failure) {
        console.error('Failed to create user:', failure);
        setError(messageOf(failure));
        throw failure;
      }
    },
    [store],
  );

  const updateUserData = useCallback(
    async (id: string, changes: Record<string, unknown>) => {
      setError(null);
      try {
        const updated = await UserCommands.updateUser(id, buildUpdateRequest(changes));
        if (held.current?.id === id) store(updated);
        broadcastDataChanged('profile');
        return updated;
      } catch (failure) {
        console.error('Failed to update user:', failure);
        setError(messageOf(failure));
        throw failure;
      }
    },
    [store],
  );

  const markOnboardingComplete = useCallback(
    async (id: string, step: string) => {
      setError(null);
      try {
        const updated = await UserCommands.completeOnboarding(id, step);
        if (held.current?.id === id) store(updated);
        broadcastDataChanged('profile');
        return updated;
      } catch (failure) {
        console.error('Failed to complete onboarding:', failure);
        setError(messageOf(failure));
        throw failure;
      }
    },
    [store],
  );

  const loading =
    rawLoading || (sessionUserId !== null && error === null && (!currentUser || currentUser.auth_user_id !== sessionUserId));

  const value = useMemo<UserContextValue>(
    () => ({ currentUser, loading, error, setCurrentUser: store, refreshUser, createUser, updateUserData, markOnboardingComplete }),
    [currentUser, loading, error, store, refreshUser, createUser, updateUserData, markOnboardingComplete],
  );
  return <UserContext.Provider value={value}>{children}</UserContext.Provider>;
}
