// Every window's authentication state and operations, from one AuthController per page.
import { createContext, useContext, useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from 'react';
import type { Session, User } from '@supabase/supabase-js';
import { currentView } from '../../platform';
import { buildConfig, hasBackendConfig, type BuildConfig } from '../buildConfig';
import { createDisabledClient, loadSupabase, type AppSupabaseClient } from '../supabaseClient';
import { AuthController, type AuthFailure, type SessionStatus } from './authController';
import { receiveAuthMirror, type MirrorSource } from '../hostedRelay/authMirror';

export interface AuthContextValue {
  user: User | null;
  session: Session | null;
  loading: boolean;
  sessionStatus: SessionStatus;
  signUp: AuthController['signUp'];
  verifyOtp: AuthController['verifyOtp'];
  resendOtp: AuthController['resendOtp'];
  signIn: AuthController['signIn'];
  signInWithGoogle: () => Promise<void>;
  signOut: () => Promise<void>;
  resetPassword: AuthController['resetPassword'];
  retryRestore: () => Promise<SessionStatus>;
  googleAuthPending: boolean;
  cancelGoogleSignIn: () => void;
  isAuthenticated: boolean;
}

export type { AuthFailure, SessionStatus };

const AuthContext = createContext<AuthContextValue | null>(null);

export function useAuth(): AuthContextValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error('useAuth must be used within an AuthProvider');
  return value;
}

export interface AuthProviderProps {
  children: ReactNode;
  config?: BuildConfig;
  view?: string;
  /** Tests hand in a client of their own. */
  client?: () => Promise<AppSupabaseClient>;
  /** Tests hand in a mirror of their own; the dashboard and the widget follow main's by default. */
  mirror?: MirrorSource;
}

export function AuthProvider({ children, config = buildConfig, view = currentView(), client, mirror }: AuthProviderProps) {
  const configured = hasBackendConfig(config);
  const [controller] = useState(() => {
    const disabled = createDisabledClient();
    return new AuthController({
      view,
      configured,
      client: client ?? (configured ? loadSupabase : async () => disabled),
      mirror: (view === 'dashboard' || view === 'mini') && configured ? (mirror ?? receiveAuthMirror) : undefined,
    });
  });
  useEffect(() => controller.attach(), [controller]);
  const state = useSyncExternalStore(
    (listener) => controller.subscribe(listener),
    () => controller.snapshot,
  );

  const value = useMemo<AuthContextValue>(
    () => ({
      ...state,
      signUp: controller.signUp.bind(controller),
      verifyOtp: controller.verifyOtp.bind(controller),
      resendOtp: controller.resendOtp.bind(controller),
      signIn: controller.signIn.bind(controller),
      signInWithGoogle: controller.signInWithGoogle.bind(controller),
      signOut: controller.signOut.bind(controller),
      resetPassword: controller.resetPassword.bind(controller),
      retryRestore: controller.retryRestore.bind(controller),
      cancelGoogleSignIn: controller.cancelGoogleSignIn.bind(controller),
      isAuthenticated: state.user !== null && configured,
    }),
    [state, controller, configured],
  );

  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}
