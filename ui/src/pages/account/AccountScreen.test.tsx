import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AccountScreen, type AccountScreenProps } from './AccountScreen';
import type { AccountActions } from './accountFlow';

function fakeActions(overrides: Partial<AccountActions> = {}): AccountActions {
  return {
    google: vi.fn(async () => undefined),
    cancelGoogle: vi.fn(),
    signIn: vi.fn(async () => ({ error: null })),
    signUp: vi.fn(async () => ({ error: null })),
    verifySignup: vi.fn(async () => ({ error: null })),
    resendSignup: vi.fn(async () => ({ error: null })),
    resetPassword: vi.fn(async () => ({ error: null })),
    ...overrides,
  };
}

function show(props: Partial<AccountScreenProps> = {}) {
  const onAuthenticated = vi.fn();
  const actions = props.actions ?? fakeActions();
  const view = render(<AccountScreen actions={actions} onAuthenticated={onAuthenticated} lastUsed={null} {...props} />);
  const root = () => view.container.querySelector<HTMLElement>('[data-auth-step]')!;
  return { ...view, actions, onAuthenticated, root };
}

const flush = () => act(async () => {
  await vi.advanceTimersByTimeAsync(0);
});

describe('AccountScreen', () => {
  beforeEach(() => vi.useFakeTimers({ shouldAdvanceTime: false }));
  afterEach(() => vi.useRealTimers());

  it('shows the door with its texts, byte for byte', () => {
    const { root } = show();
    expect(root().dataset.authStep).toBe('door');
    expect(root().className).toBe('oba oba-account is-door');
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Let’s get you started.');
    expect(screen.getByText('Time tracking that follows your work.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Continue with Google' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Continue with email' })).toBeTruthy();
    expect(root().querySelector('.oba-terms')!.textContent).toBe('By continuing, you agree to our Terms of Service and Privacy Policy.');
    expect(screen.queryByText('Last used')).toBeNull();
  });

  it.each([
    ['google', 'oba-door__google'],
    ['email', 'oba-door__email'],
  ] as const)('badges the %s button as last used', (lastUsed, className) => {
    const { container } = show({ lastUsed });
    const badges = container.querySelectorAll('.oba-badge');
    expect(badges).toHaveLength(1);
    expect(badges[0].closest('button')!.classList.contains(className)).toBe(true);
  });

  it('offers only "Continue as" when a session is in hand', () => {
    const { onAuthenticated } = show({ accountName: 'Ada' });
    expect(screen.queryByText('Continue with Google')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Continue as Ada' }));
    expect(onAuthenticated).toHaveBeenCalledWith('session');
  });

  it('while the browser flow runs: opening text, no badge, and an enabled cancel link', async () => {
    let finish!: () => void;
    const actions = fakeActions({ google: vi.fn(() => new Promise<void>((_resolve, reject) => (finish = () => reject(new Error('Google sign-in cancelled.'))))) });
    const { root } = show({ actions, lastUsed: 'google' });
    fireEvent.click(screen.getByRole('button', { name: /Continue with Google/ }));
    expect(screen.getByText('Opening your browser…')).toBeTruthy();
    expect(screen.queryByText('Last used')).toBeNull();
    const cancel = screen.getByRole('button', { name: 'Cancel browser sign-in' }) as HTMLButtonElement;
    expect(cancel.disabled).toBe(false);
    fireEvent.click(cancel);
    await flush();
    expect(actions.cancelGoogle).toHaveBeenCalled();
    await act(async () => finish());
    expect(root().dataset.authStep).toBe('door');
    expect(screen.getByText('Continue with Google')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('moves through the steps and focuses the e-mail field on entry', async () => {
    const { root } = show();
    fireEvent.click(screen.getByRole('button', { name: 'Continue with email' }));
    expect(root().dataset.authStep).toBe('signin');
    expect(root().className).toBe('oba oba-account is-form');
    expect(document.activeElement?.id).toBe('auth-email');
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Sign in with email.');
    fireEvent.click(screen.getByRole('button', { name: 'Create an account' }));
    expect(root().dataset.authStep).toBe('signup');
    expect(screen.getByText('Use at least 8 characters. Spaces and longer passphrases work too.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    fireEvent.click(screen.getByRole('button', { name: 'Forgot password?' }));
    expect(root().dataset.authStep).toBe('forgot');
    fireEvent.click(screen.getByRole('button', { name: 'Back to sign in' }));
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect(root().dataset.authStep).toBe('door');
  });

  it('marks an invalid field, links its error, and focuses the first failing field', async () => {
    const { actions } = show({ initialMode: 'signin' });
    const email = screen.getByLabelText('Email address') as HTMLInputElement;
    fireEvent.change(email, { target: { value: 'person@example' } });
    screen.getByLabelText('Password').focus();
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    await flush();
    expect(email.getAttribute('aria-invalid')).toBe('true');
    const describedBy = email.getAttribute('aria-describedby')!;
    expect(document.getElementById(describedBy)!.textContent).toBe('Enter a valid email address.');
    expect(document.activeElement).toBe(email);
    expect(actions.signIn).not.toHaveBeenCalled();
  });

  it('keeps only six digits of what is typed into the code field', () => {
    show({ initialEmail: 'a@b.io' });
    const code = screen.getByLabelText('Verification code') as HTMLInputElement;
    let typed = '';
    for (const key of '12a-34 5678') {
      typed = code.value + key;
      fireEvent.change(code, { target: { value: typed } });
    }
    expect(code.value).toBe('123456');
  });

  it('shows the e-mail on verify as text, never as markup', () => {
    const { container } = show({ initialEmail: '<img src=x onerror=alert(1)>@b.io' });
    expect(container.querySelector('img')).toBeNull();
    expect(container.querySelector('.oba-lead strong')!.textContent).toBe('<img src=x onerror=alert(1)>@b.io');
  });

  it('counts the resend down after sign-up', async () => {
    const { root } = show({ initialMode: 'signup' });
    fireEvent.change(screen.getByLabelText('Email address'), { target: { value: 'a@b.io' } });
    fireEvent.change(screen.getByLabelText('Create password'), { target: { value: 'longenough' } });
    fireEvent.change(screen.getByLabelText('Confirm password'), { target: { value: 'longenough' } });
    fireEvent.click(screen.getByRole('button', { name: 'Create account' }));
    await flush();
    expect(root().dataset.authStep).toBe('verify');
    expect(screen.getByText('Enter the six-digit code sent to', { exact: false }).textContent).toBe('Enter the six-digit code sent to a@b.io.');
    const resend = screen.getByRole('button', { name: 'Resend code in 60s' }) as HTMLButtonElement;
    expect(resend.disabled).toBe(true);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1000);
    });
    expect(resend.textContent).toBe('Resend code in 59s');
  });

  it('reveals the password with a pressed toggle named after the field', () => {
    show({ initialMode: 'signin' });
    const toggle = screen.getByRole('button', { name: 'Show password' });
    expect(toggle.getAttribute('aria-pressed')).toBe('false');
    fireEvent.click(toggle);
    expect((screen.getByLabelText('Password') as HTMLInputElement).type).toBe('text');
    expect(screen.getByRole('button', { name: 'Hide password' }).getAttribute('aria-pressed')).toBe('true');
  });

  it('shows the reset-sent step with the address', async () => {
    const { root } = show({ initialMode: 'forgot' });
    expect(screen.getByText('Enter your email and we’ll send you a reset link.')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Email address'), { target: { value: 'A@B.io' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send reset link' }));
    await flush();
    expect(root().dataset.authStep).toBe('reset-sent');
    expect(root().querySelector('.oba-lead')!.textContent).toBe('If an account uses a@b.io, you’ll receive a link to reset its password.');
    fireEvent.click(screen.getByRole('button', { name: 'Try another email' }));
    expect(root().dataset.authStep).toBe('forgot');
  });

  describe('legal reader', () => {
    it('opens from the terms link, and Escape closes only the reader with focus back on the link', async () => {
      const onKey = vi.fn();
      window.addEventListener('keydown', onKey);
      const { root } = show();
      const link = screen.getByRole('link', { name: 'Terms of Service' });
      link.focus();
      fireEvent.click(link);
      const dialog = document.querySelector('dialog.legal-reader') as HTMLDialogElement;
      expect(dialog).toBeTruthy();
      expect(within(dialog).getByRole('heading', { level: 2 }).textContent).toBe('Terms of Service');
      expect(document.activeElement?.classList.contains('legal-reader__body')).toBe(true);
      fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
      expect(onKey).not.toHaveBeenCalled();
      await act(async () => {
        await vi.advanceTimersByTimeAsync(200);
      });
      expect(document.querySelector('dialog.legal-reader')).toBeNull();
      // The focus goes back on the frame after the reader is gone.
      await act(async () => {
        await vi.advanceTimersByTimeAsync(50);
      });
      expect(root().dataset.authStep).toBe('door');
      expect(document.activeElement).toBe(link);
      window.removeEventListener('keydown', onKey);
    });

    it('cycles Tab from "Done" to the close button', () => {
      show();
      fireEvent.click(screen.getByRole('link', { name: 'Privacy Policy' }));
      const dialog = document.querySelector('dialog.legal-reader') as HTMLDialogElement;
      const done = within(dialog).getByRole('button', { name: 'Done' });
      done.focus();
      fireEvent.keyDown(done, { key: 'Tab' });
      expect(document.activeElement).toBe(within(dialog).getByRole('button', { name: 'Close' }));
      fireEvent.keyDown(document.activeElement!, { key: 'Tab', shiftKey: true });
      expect(document.activeElement).toBe(done);
    });

    it('opens the web copy through the opener and logs a failure', async () => {
      const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
      const openSpy = vi.spyOn(window, 'open').mockImplementation(() => { throw new Error('no browser'); });
      show();
      fireEvent.click(screen.getByRole('link', { name: 'Privacy Policy' }));
      fireEvent.click(screen.getByRole('button', { name: /Open on/ }));
      await flush();
      expect(openSpy).toHaveBeenCalledWith('https://zendaro.app/privacy-policy', '_blank', 'noopener,noreferrer');
      expect(warn).toHaveBeenCalledWith('[LEGAL] Could not open the website copy:', expect.any(Error));
      expect(document.querySelector('dialog.legal-reader')).toBeTruthy();
      warn.mockRestore();
      openSpy.mockRestore();
    });
  });
});
