// Hands the sign-in state to the dashboard and widget access check.
import { useContext, useMemo, type ReactNode } from 'react';
import { useAuth } from '../../services/auth/AuthProvider';
import { AuxAccessInputsContext } from './useAuxAccess';

export function AuthAccessInputs({ children }: { children: ReactNode }) {
  const { loading, user } = useAuth();
  const outer = useContext(AuxAccessInputsContext);
  const inputs = useMemo(
    () => ({
      ...outer,
      authLoading: loading,
      sessionUser: user ? { id: user.id, emailConfirmed: Boolean(user.email_confirmed_at) } : null,
    }),
    [outer, loading, user],
  );
  return <AuxAccessInputsContext.Provider value={inputs}>{children}</AuxAccessInputsContext.Provider>;
}
