// The account screens bound to the window's sign-in service.
import { useMemo, useState } from 'react';
import { FeatureShowcase } from '../../onboarding/kit/FeatureShowcase';
import { useAuth } from '../../services/auth/AuthProvider';
import { AccountScreen } from './AccountScreen';
import { accountDisplayName } from './accountGreeting';
import type { AccountActions, AccountMethod } from './accountFlow';
import { readLastSignIn, rememberLastSignIn } from './lastSignIn';

export interface AccountScreenHostProps {
  onAuthenticated: (method: AccountMethod) => void;
  initialEmail?: string;
  chrome?: string;
}

export function AccountScreenHost({ onAuthenticated, initialEmail = '', chrome }: AccountScreenHostProps) {
  const auth = useAuth();
  const [lastUsed] = useState(readLastSignIn);
  const { signInWithGoogle, cancelGoogleSignIn, signIn, signUp, verifyOtp, resendOtp, resetPassword } = auth;

  const actions = useMemo<AccountActions>(
    () => ({
      google: () => signInWithGoogle(),
      cancelGoogle: () => cancelGoogleSignIn(),
      signIn: async (email, password) => {
        const { error, needsVerification } = await signIn(email, password);
        return { error, needsVerification };
      },
      signUp: async (email, password) => {
        const { error, alreadyRegistered } = await signUp(email, password);
        return { error, alreadyRegistered };
      },
      verifySignup: (email, code) => verifyOtp(email, code, 'signup'),
      resendSignup: (email) => resendOtp(email),
      resetPassword: async (email) => {
        const { error } = await resetPassword(email);
        return { error };
      },
    }),
    [signInWithGoogle, cancelGoogleSignIn, signIn, signUp, verifyOtp, resendOtp, resetPassword],
  );

  const handleAuthenticated = (method: AccountMethod) => {
    if (method === 'google') rememberLastSignIn('google');
    else if (method === 'signin' || method === 'signup') rememberLastSignIn('email');
    onAuthenticated(method);
  };

  return (
    <AccountScreen
      actions={actions}
      onAuthenticated={handleAuthenticated}
      accountName={auth.isAuthenticated ? accountDisplayName(auth.user) : undefined}
      initialEmail={initialEmail}
      lastUsed={lastUsed}
      aside={<FeatureShowcase />}
      chrome={chrome}
    />
  );
}
