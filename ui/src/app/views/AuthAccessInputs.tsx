// Hands the sign-in and profile state to the dashboard and widget access check.
import { useContext, useMemo, type ReactNode } from 'react';
import { useAuth } from '../../services/auth/AuthProvider';
import { useUser } from '../../services/user';
import { AuxAccessInputsContext } from './useAuxAccess';

export function AuthAccessInputs({ children }: { children: ReactNode }) {
  const { loading, user } = useAuth();
  const { loading: profileLoading, currentUser } = useUser();
  const outer = useContext(AuxAccessInputsContext);
  const inputs = useMemo(
    () => ({
      ...outer,
      authLoading: loading,
      sessionUser: user ? { id: user.id, emailConfirmed: Boolean(user.email_confirmed_at) } : null,
      profileLoading,
      profile: currentUser
        ? {
            authUserId: currentUser.auth_user_id ?? null,
            onboardingCompleted: currentUser.onboarding_completed === true || currentUser.onboarding_completed === 1,
          }
        : null,
    }),
    [outer, loading, user, profileLoading, currentUser],
  );
  return <AuxAccessInputsContext.Provider value={inputs}>{children}</AuxAccessInputsContext.Provider>;
}
