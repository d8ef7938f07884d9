import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, render, renderHook, screen } from '@testing-library/react';
import { FakeHost } from '../../test/fakeHost';
import { FakeAuthBackend, testConfig } from '../../test/fakeAuthBackend';
import { resetBridge } from '../../platform';
import { replaceSupabaseForTests } from '../supabaseClient';
import { Root } from '../../app/Root';
import { AuthProvider, useAuth } from './AuthProvider';

const settle = () =>
  act(async () => {
    for (let i = 0; i < 20; i++) await new Promise((r) => setTimeout(r, 0));
  });

// The windows' views and pages are lazy chunks: load them once up front so a render settles
// within the test's own steps.
beforeAll(async () => {
  await import('../../app/views/MainWindow');
  await import('../../pages/account/AccountScreenHost');
  await import('../../app/views/DashboardView');
  await import('../../app/views/MiniView');
}, 30000);

beforeEach(() => {
  for (const level of ['info', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
});

afterEach(() => {
  vi.restoreAllMocks();
  replaceSupabaseForTests(null);
  resetBridge();
});

describe('AuthProvider', () => {
  it('useAuth outside the provider says so', () => {
    expect(() => renderHook(() => useAuth())).toThrow('useAuth must be used within an AuthProvider');
  });

  it('reports loading until the restore ends, under StrictMode too', async () => {
    const host = new FakeHost('main');
    host.commands.set('session_load', () => null);
    const backend = new FakeAuthBackend();
    const client = await backend.client();
    function Probe() {
      const { loading, sessionStatus, isAuthenticated } = useAuth();
      return <p>{loading ? 'loading' : `${sessionStatus} ${isAuthenticated}`}</p>;
    }
    render(
      <AuthProvider config={testConfig} view="main" client={async () => client}>
        <Probe />
      </AuthProvider>,
    );
    expect(screen.getByText('loading')).toBeTruthy();
    expect(await screen.findByText('none false')).toBeTruthy();
    expect(host.invoked('session_load')).toHaveLength(1);
  });

  it('the main window signs out everywhere when another window asks', async () => {
    const host = new FakeHost('main');
    const keychain = { token: 'stored-token' as string | null };
    host.commands.set('session_load', () => keychain.token);
    host.commands.set('session_store', (args) => void (keychain.token = String(args.refreshToken)));
    host.commands.set('session_clear', () => void (keychain.token = null));
    for (const cmd of ['link_auth_user', 'clear_identity_cache', 'repair_window_transparency', 'get_foreground_window_anchor', 'append_widget_log', 'widget_zorder_report']) {
      host.commands.set(cmd, () => null);
    }
    const backend = new FakeAuthBackend();
    replaceSupabaseForTests(await backend.client());
    render(<Root platform="linux" config={testConfig} view="main" />);
    await settle();
    expect(host.invoked('link_auth_user')).toHaveLength(1);
    expect(host.listening.has('auth:request-signout')).toBe(true);
    host.fire('auth:request-signout');
    await settle();
    expect(backend.sent('/logout').map((r) => r.query.get('scope'))[0]).toBe('global');
    expect(keychain.token).toBeNull();
    expect(host.invoked('clear_identity_cache')).toHaveLength(1);
    await act(async () => {
      await new Promise((r) => setTimeout(r, 400));
    });
  });
});
