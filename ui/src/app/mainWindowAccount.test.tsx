import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { installBridge, resetBridge } from '../platform';
import type { AuthContextValue } from '../services/auth/AuthProvider';
import type { BuildConfig } from '../services/buildConfig';
import { AppContent } from './AppContent';

const auth = vi.hoisted(() => ({ value: null as unknown }));
vi.mock('../services/auth/AuthProvider', () => ({ useAuth: () => auth.value }));

const config: BuildConfig = { supabaseUrl: 'http://127.0.0.1:54321', supabaseKey: 'sb_publishable_x', downloadsUrl: 'https://example.org/dl', siteUrl: 'https://example.org', version: '9.9.9' };
type User = NonNullable<AuthContextValue['user']>;
const user = (email: string, confirmed: boolean) => ({ id: `id-${email}`, email, email_confirmed_at: confirmed ? '2026-01-01T00:00:00Z' : null }) as unknown as User;

function authWith(patch: Partial<AuthContextValue>): AuthContextValue {
  return {
    user: null, session: null, loading: false, sessionStatus: 'none', googleAuthPending: false, isAuthenticated: false,
    signUp: vi.fn(), verifyOtp: vi.fn(async () => ({ error: null })), resendOtp: vi.fn(), signIn: vi.fn(), signInWithGoogle: vi.fn(),
    signOut: vi.fn(async () => undefined), resetPassword: vi.fn(), retryRestore: vi.fn(), cancelGoogleSignIn: vi.fn(),
    ...patch,
  } as AuthContextValue;
}

const settle = () => act(async () => {
  for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve, 0));
});

// The windows' views and pages are lazy chunks: load them once up front so a render settles
// within the test's own steps.
beforeAll(async () => {
  await import('./views/MainWindow');
  await import('../pages/account/AccountScreenHost');
}, 30000);

describe('the main window until start-up routing', () => {
  beforeEach(() => installBridge(null));
  afterEach(() => resetBridge());

  it('shows nothing while the session restore runs, then the door to a signed-out person', async () => {
    auth.value = authWith({ loading: true });
    const { container, rerender } = render(<AppContent platform="linux" config={config} view="main" />);
    expect(container.innerHTML).toBe('');
    auth.value = authWith({});
    rerender(<AppContent platform="linux" config={config} view="main" />);
    await settle();
    expect(container.querySelector('[data-auth-step]')?.getAttribute('data-auth-step')).toBe('door');
  });

  it('opens an unconfirmed user on verify, then shows the signed-in card and signs out from it', async () => {
    auth.value = authWith({ user: user('new@b.io', false) });
    const { container, rerender } = render(<AppContent platform="linux" config={config} view="main" />);
    await settle();
    expect(container.querySelector('[data-auth-step]')?.getAttribute('data-auth-step')).toBe('verify');
    fireEvent.change(screen.getByLabelText('Verification code'), { target: { value: '123456' } });
    fireEvent.click(screen.getByRole('button', { name: 'Verify email' }));
    // The verification confirms the user before the screens report success; the screens stay put.
    auth.value = authWith({ user: user('new@b.io', true), isAuthenticated: true });
    rerender(<AppContent platform="linux" config={config} view="main" />);
    expect(container.querySelector('[data-auth-step]')).not.toBeNull();
    await settle();
    expect(container.querySelector('.signed-in-card__email')?.textContent).toBe('new@b.io');
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    expect((auth.value as AuthContextValue).signOut).toHaveBeenCalled();
    auth.value = authWith({});
    rerender(<AppContent platform="linux" config={config} view="main" />);
    await settle();
    expect(container.querySelector('[data-auth-step]')?.getAttribute('data-auth-step')).toBe('door');
  });

  it('goes straight to the tracking screen with a confirmed session from start-up', async () => {
    auth.value = authWith({ user: user('back@b.io', true), isAuthenticated: true });
    const { container } = render(<AppContent platform="linux" config={config} view="main" />);
    await settle();
    expect(container.querySelector('[data-auth-step]')).toBeNull();
    expect(screen.getByRole('button', { name: 'Open dashboard' })).toBeTruthy();
  });
});
