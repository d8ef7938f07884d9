import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { MirrorSource } from '../../../services/hostedRelay';
import type { SettingsController } from '../useSettingsController';
import { AccountTab, type AccountDeps } from './AccountTab';

vi.mock('../../../services/hostedRelay', () => ({ receiveAuthMirror: () => () => undefined }));

const mirrored = (email: string | null): MirrorSource => (apply) => {
  apply({ user: email ? ({ id: 'acct', email } as never) : null, sessionStatus: 'restored' });
  return () => undefined;
};

function controller(profile: Record<string, unknown>, stopTracking = vi.fn(async () => undefined)): SettingsController {
  return { profile: { id: 'p-1', ...profile }, stopTracking } as unknown as SettingsController;
}

function fakeDeps(overrides: Partial<AccountDeps> = {}): AccountDeps {
  return {
    desktop: () => true,
    emitTo: vi.fn(async () => undefined),
    emit: vi.fn(async () => undefined),
    reload: vi.fn(),
    openUrl: vi.fn(async () => undefined),
    ...overrides,
  };
}

async function mount(c: SettingsController, deps: AccountDeps, { email = null as string | null, support = 'help@example.org' } = {}) {
  render(<AccountTab c={c} deps={deps} mirrorSource={mirrored(email)} supportEmail={support} />);
  await act(async () => undefined);
}

// The question closes before its action runs (150 ms unless motion is reduced).
async function answer(label: string) {
  const question = document.querySelector('dialog.prefs-confirm') as HTMLElement;
  fireEvent.click(within(question).getByRole('button', { name: label }));
  await act(async () => {
    await vi.advanceTimersByTimeAsync(150);
  });
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('Account tab', () => {
  it('shows the account by name and the session’s e-mail when the profile has none', async () => {
    await mount(controller({ display_name: 'Local User' }), fakeDeps(), { email: 'grace@example.com' });
    expect(screen.getByText('grace@example.com')).toBeTruthy();
    expect(screen.getByText('Zendaro User')).toBeTruthy();
    expect(screen.getByText('Z')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Export' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getAllByText('Planned')).toHaveLength(2);
  });

  it('asks before signing out; Cancel sends nothing and hands the focus back', async () => {
    const deps = fakeDeps();
    await mount(controller({ email: 'ada@example.com', display_name: 'Ada' }), deps);
    const button = screen.getByRole('button', { name: 'Sign out' });
    button.focus();
    fireEvent.click(button);
    expect(screen.getByRole('heading', { name: 'Sign out of Zendaro?' })).toBeTruthy();
    expect(screen.getByText('You can sign back in any time with ada@example.com.')).toBeTruthy();
    expect(document.activeElement?.textContent).toBe('Cancel');
    await answer('Cancel');
    expect(screen.queryByRole('heading', { name: 'Sign out of Zendaro?' })).toBeNull();
    expect(deps.emitTo).not.toHaveBeenCalled();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Sign out' }));
  });

  it('confirmed, asks main to sign out everywhere; a failed targeted emit falls back to a broadcast', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const deps = fakeDeps({ emitTo: vi.fn(async () => Promise.reject(new Error('no main'))) });
    await mount(controller({}), deps);
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(screen.getByText('You can sign back in any time.')).toBeTruthy();
    await answer('Sign out');
    expect(deps.emitTo).toHaveBeenCalledWith('main', 'auth:request-signout');
    expect(deps.emit).toHaveBeenCalledWith('auth:request-signout');
    expect(warn).toHaveBeenCalledWith('[SETTINGS] Targeted sign out emit failed; falling back to broadcast:', expect.any(Error));
    const busy = screen.getByRole('button', { name: 'Signing out…' }) as HTMLButtonElement;
    expect(busy.disabled).toBe(true);
  });

  it('outside the desktop app stops the session and reloads; a failure logs and re-enables the button', async () => {
    const stop = vi.fn(async () => undefined);
    const deps = fakeDeps({ desktop: () => false });
    await mount(controller({}, stop), deps);
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    await answer('Sign out');
    expect(stop).toHaveBeenCalledTimes(1);
    expect(deps.reload).toHaveBeenCalledTimes(1);

    document.body.innerHTML = '';
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const failing = fakeDeps({ desktop: () => false });
    await mount(controller({}, vi.fn(async () => Promise.reject(new Error('store busy')))), failing);
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    await answer('Sign out');
    expect(error).toHaveBeenCalledWith('[SETTINGS] Sign out failed:', expect.any(Error));
    expect(failing.reload).not.toHaveBeenCalled();
    expect((screen.getByRole('button', { name: 'Sign out' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('Delete account asks, then opens the request mail to the support address; without one it is not offered', async () => {
    const deps = fakeDeps();
    await mount(controller({ email: 'ada@example.com' }), deps);
    fireEvent.click(screen.getByRole('button', { name: 'Delete account…' }));
    expect(screen.getByRole('heading', { name: 'Delete your account?' })).toBeTruthy();
    await answer('Write the email');
    expect(deps.openUrl).toHaveBeenCalledTimes(1);
    const mail = (deps.openUrl as ReturnType<typeof vi.fn>).mock.calls[0][0] as string;
    expect(mail).toMatch(/^mailto:help@example\.org\?subject=Delete%20my%20Zendaro%20account&body=/);
    expect(decodeURIComponent(mail)).toContain('Account email: ada@example.com');

    document.body.innerHTML = '';
    await mount(controller({}), fakeDeps(), { support: '' });
    expect(screen.queryByRole('button', { name: 'Delete account…' })).toBeNull();
  });
});
