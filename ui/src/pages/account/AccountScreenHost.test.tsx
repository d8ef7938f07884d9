import { act, fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { AuthContextValue } from '../../services/auth/AuthProvider';
import { AccountScreenHost } from './AccountScreenHost';
import { LAST_SIGN_IN_KEY } from './lastSignIn';

const auth = vi.hoisted(() => ({ value: null as unknown }));
vi.mock('../../services/auth/AuthProvider', () => ({ useAuth: () => auth.value }));

function fakeAuth(patch: Partial<AuthContextValue> = {}): AuthContextValue {
  return {
    user: null,
    session: null,
    loading: false,
    sessionStatus: 'none',
    signUp: vi.fn(async () => ({ user: null, error: null, alreadyRegistered: false })),
    verifyOtp: vi.fn(async () => ({ error: null })),
    resendOtp: vi.fn(async () => ({ error: null })),
    signIn: vi.fn(async () => ({ user: null, error: null, needsVerification: false })),
    signInWithGoogle: vi.fn(async () => undefined),
    signOut: vi.fn(async () => undefined),
    resetPassword: vi.fn(async () => ({ error: null })),
    retryRestore: vi.fn(async () => 'none' as const),
    googleAuthPending: false,
    cancelGoogleSignIn: vi.fn(),
    isAuthenticated: false,
    ...patch,
  } as AuthContextValue;
}

const settle = () => act(async () => {
  for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve, 0));
});

describe('AccountScreenHost', () => {
  beforeEach(() => window.localStorage.clear());

  it('remembers Google as the last method and tells the router', async () => {
    auth.value = fakeAuth();
    const onAuthenticated = vi.fn();
    render(<AccountScreenHost onAuthenticated={onAuthenticated} />);
    fireEvent.click(screen.getByRole('button', { name: /Continue with Google/ }));
    await settle();
    expect(onAuthenticated).toHaveBeenCalledWith('google');
    expect(window.localStorage.getItem(LAST_SIGN_IN_KEY)).toBe('google');
  });

  it('signs up without a display name, verifies with type "signup" and remembers e-mail', async () => {
    const value = fakeAuth();
    auth.value = value;
    const onAuthenticated = vi.fn();
    render(<AccountScreenHost onAuthenticated={onAuthenticated} initialEmail="new@b.io" />);
    fireEvent.change(screen.getByLabelText('Verification code'), { target: { value: '123456' } });
    fireEvent.click(screen.getByRole('button', { name: 'Verify email' }));
    await settle();
    expect(value.verifyOtp).toHaveBeenCalledWith('new@b.io', '123456', 'signup');
    expect(onAuthenticated).toHaveBeenCalledWith('signup');
    expect(window.localStorage.getItem(LAST_SIGN_IN_KEY)).toBe('email');
    fireEvent.click(screen.getByRole('button', { name: 'Change email' }));
    fireEvent.change(screen.getByLabelText('Create password'), { target: { value: 'longenough' } });
    fireEvent.change(screen.getByLabelText('Confirm password'), { target: { value: 'longenough' } });
    fireEvent.click(screen.getByRole('button', { name: 'Create account' }));
    await settle();
    expect(value.signUp).toHaveBeenCalledWith('new@b.io', 'longenough');
  });

  it('records nothing for "Continue as" and names the signed-in account', async () => {
    window.localStorage.setItem(LAST_SIGN_IN_KEY, 'email');
    auth.value = fakeAuth({
      isAuthenticated: true,
      user: { id: 'u1', email: 'ada@x.io', user_metadata: { full_name: 'Ada Lovelace' } } as unknown as AuthContextValue['user'],
    });
    const onAuthenticated = vi.fn();
    render(<AccountScreenHost onAuthenticated={onAuthenticated} />);
    fireEvent.click(screen.getByRole('button', { name: 'Continue as Ada' }));
    expect(onAuthenticated).toHaveBeenCalledWith('session');
    expect(window.localStorage.getItem(LAST_SIGN_IN_KEY)).toBe('email');
  });

  it('reads the last method once, when it mounts', () => {
    window.localStorage.setItem(LAST_SIGN_IN_KEY, 'google');
    auth.value = fakeAuth();
    const { rerender } = render(<AccountScreenHost onAuthenticated={vi.fn()} />);
    window.localStorage.setItem(LAST_SIGN_IN_KEY, 'email');
    rerender(<AccountScreenHost onAuthenticated={vi.fn()} />);
    expect(screen.getByText('Last used').closest('button')!.textContent).toContain('Continue with Google');
  });
});
