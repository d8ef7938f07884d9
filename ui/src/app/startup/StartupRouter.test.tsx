import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetBridge } from '../../platform';
import type { AuthContextValue } from '../../services/auth/AuthProvider';
import type { OnboardingProgressState } from '../../services/onboarding/onboardingPersistence';
import { UserProvider } from '../../services/user';
import { FakeHost } from '../../test/fakeHost';
import { createLegacyOnboardingStore } from '../../onboarding/legacy/legacyStore';
import type { StartupTracking } from './startupTracking';
import { StartupRouter } from './StartupRouter';
import type { StartupCollaborators } from './useStartupRouter';

const auth = vi.hoisted(() => ({ value: null as unknown }));
vi.mock('../../services/auth/AuthProvider', () => ({ useAuth: () => auth.value }));
// The tracking popup has tests of its own and needs the tracking context; here it only stands for the screen.
vi.mock('../../trackingPopup/TrackingPopup', () => ({
  TrackingPopup: ({ onOpenDashboard }: { onOpenDashboard?: (page: string) => void }) => (
    <button type="button" onClick={() => onOpenDashboard?.('dashboard')}>Open dashboard</button>
  ),
}));
// The sign-in screens have tests of their own; here they only report a finished sign-in.
vi.mock('../../pages/account/AccountScreenHost', () => ({
  AccountScreenHost: ({ onAuthenticated, initialEmail }: { onAuthenticated: (method: string) => void; initialEmail: string }) => (
    <div data-auth-step="door" data-initial-email={initialEmail}>
      <button type="button" onClick={() => onAuthenticated('signin')}>Signed in</button>
    </div>
  ),
}));

type User = NonNullable<AuthContextValue['user']>;
const userOf = (id: string, confirmed = true) =>
  ({ id, email: `${id}@example.com`, email_confirmed_at: confirmed ? '2026-01-01T00:00:00Z' : null, user_metadata: {} }) as unknown as User;

function authWith(patch: Partial<AuthContextValue>): AuthContextValue {
  return {
    user: null, session: null, loading: false, sessionStatus: 'none', googleAuthPending: false, isAuthenticated: false,
    signUp: vi.fn(), verifyOtp: vi.fn(async () => ({ error: null })), resendOtp: vi.fn(), signIn: vi.fn(), signInWithGoogle: vi.fn(),
    signOut: vi.fn(async () => undefined), resetPassword: vi.fn(), retryRestore: vi.fn(async () => 'none'), cancelGoogleSignIn: vi.fn(),
    ...patch,
  } as AuthContextValue;
}
const signedIn = (user: User, patch: Partial<AuthContextValue> = {}) =>
  authWith({ user, session: { user } as AuthContextValue['session'], sessionStatus: 'restored', isAuthenticated: true, ...patch });

const progressOf = (patch: Partial<OnboardingProgressState> = {}): OnboardingProgressState => ({ current_screen: null, completed: false, responses: [], ...patch });
const onboarded = progressOf({ current_screen: 'tracking', completed: true, responses: [{ question_key: 'onboarding-v3', response_value: { version: 4 } }] });
const never = <T,>() => new Promise<T>(() => undefined);

function collaborators(patch: Partial<StartupCollaborators> = {}): Partial<StartupCollaborators> {
  return {
    gatesEnabled: true,
    loadProgress: vi.fn(async () => progressOf()),
    resetProgress: vi.fn(async () => undefined),
    saveProgress: vi.fn(async () => undefined),
    saveResponse: vi.fn(async () => undefined),
    markComplete: vi.fn(async () => undefined),
    deviceHasLinkedAccount: vi.fn(async () => false),
    hasCurrentConsent: vi.fn(async () => true),
    readHostedOnboarding: vi.fn(async () => null),
    upsertHostedOnboarding: vi.fn(async () => undefined),
    restoreFromCloud: vi.fn(async () => null),
    pushNow: vi.fn(async () => undefined),
    startCloudSync: vi.fn(),
    stopCloudSync: vi.fn(),
    initializeAppServices: vi.fn(async () => undefined),
    onboardingData: createLegacyOnboardingStore(),
    launchAtLogin: { isEnabled: vi.fn(async () => false), enable: vi.fn(async () => undefined), disable: vi.fn(async () => undefined) },
    readSessionUser: vi.fn(async () => (auth.value as AuthContextValue).user),
    ...patch,
  };
}

const idleTracking = (patch: Partial<StartupTracking> = {}): StartupTracking => ({
  isTracking: false, onBreak: false, activeProject: null,
  refreshLocalTrackingData: vi.fn(async () => undefined), refreshProjectTotals: vi.fn(async () => undefined), stopTracking: vi.fn(async () => undefined),
  ...patch,
});

let host: FakeHost;
let profile: () => unknown;
function mount(deps: Partial<StartupCollaborators>, tracking = idleTracking()) {
  const tree = () => (
    <UserProvider readSessionUserId={async () => null}>
      <StartupRouter platform="linux" tracking={tracking} collaborators={deps} />
    </UserProvider>
  );
  const view = render(tree());
  return { ...view, rerenderAuth: (value: AuthContextValue) => {
    auth.value = value;
    view.rerender(tree());
  } };
}
const root = () => document.querySelector('.startup-root')!;
const advance = (ms: number) => act(async () => {
  await vi.advanceTimersByTimeAsync(ms);
});
/** Lets React commit between timer turns, as a real window would. */
async function steps(ms: number, step = 10) {
  for (let done = 0; done < ms; done += step) await advance(step);
}

beforeAll(async () => {
  await import('../../pages/account/AccountScreenHost');
  await import('../../onboarding/OnboardingFlow');
  await import('../../onboarding/ReconsentScreen');
  await import('../../onboarding/kit/SetupScreen');
}, 30000);

beforeEach(() => {
  vi.useFakeTimers();
  for (const level of ['info', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
  host = new FakeHost('main');
  profile = () => null;
  host.commands.set('get_current_user', () => profile());
  for (const cmd of ['set_tray_quick_actions', 'set_global_shortcut_enabled', 'repair_window_transparency', 'get_foreground_window_anchor', 'append_widget_log', 'widget_zorder_report']) host.commands.set(cmd, () => null);
  host.commands.set('get_tray_projects_local', () => []);
  auth.value = authWith({});
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  resetBridge();
  document.documentElement.className = '';
});

describe('StartupRouter at start-up', () => {
  it('greets a first launch on the welcome screen and saves that screen', async () => {
    const deps = collaborators();
    mount(deps);
    await advance(50);
    expect(root().getAttribute('data-screen')).toBe('hook-0-0');
    expect(document.querySelector('[data-auth-step]')?.getAttribute('data-auth-step')).toBe('door');
    expect(deps.saveProgress).toHaveBeenCalledWith('hook-0-0');
  });

  it('resets a completion without answers and routes it as not onboarded', async () => {
    const deps = collaborators({ loadProgress: vi.fn(async () => progressOf({ completed: true, current_screen: 'tracking' })) });
    auth.value = signedIn(userOf('acct-a'));
    profile = () => ({ id: 'p-a', auth_user_id: 'acct-a' });
    mount(deps);
    await advance(100);
    expect(deps.resetProgress).toHaveBeenCalledTimes(1);
    expect(console.warn).toHaveBeenCalledWith('[APP] Ignoring invalid local onboarding completion without saved responses.');
    expect(root().getAttribute('data-screen')).toBe('profile-2-1');
    expect(document.querySelector('[data-slot="onboarding"]')).not.toBeNull();
  });

  it('opens an onboarded, verified session on the popup, starts services once and the sync loop after 3 s', async () => {
    const tracking = idleTracking();
    const deps = collaborators({ loadProgress: vi.fn(async () => onboarded) });
    auth.value = signedIn(userOf('acct-a'));
    profile = () => ({ id: 'p-a', auth_user_id: 'acct-a', launch_on_startup: true });
    mount(deps, tracking);
    await advance(100);
    expect(root().getAttribute('data-screen')).toBe('tracking');
    expect(root().getAttribute('data-reconsent')).toBe('false');
    expect(screen.getByRole('button', { name: 'Open dashboard' })).toBeTruthy();
    expect(tracking.refreshLocalTrackingData).toHaveBeenCalled();
    // Background restore: nothing came back, so no chip and no broadcast.
    expect(deps.restoreFromCloud).toHaveBeenCalledWith('startup-restore-background');
    expect(deps.initializeAppServices).toHaveBeenCalledTimes(1);
    expect(deps.launchAtLogin!.enable).toHaveBeenCalledTimes(1);
    expect(deps.startCloudSync).not.toHaveBeenCalled();
    await advance(3000);
    expect(deps.startCloudSync).toHaveBeenCalledTimes(1);
    const tray = host.invoked('set_global_shortcut_enabled').at(-1)!.args;
    expect(tray).toEqual({ enabled: true });
  });

  it('keeps a main window the person put away hidden when the popup size changes', async () => {
    const deps = collaborators({ loadProgress: vi.fn(async () => onboarded) });
    auth.value = signedIn(userOf('acct-a'));
    profile = () => ({ id: 'p-a', auth_user_id: 'acct-a' });
    mount(deps);
    await steps(1000, 50);
    expect(root().getAttribute('data-screen')).toBe('tracking');
    // The close button hides main; a size change from another window re-applies the frame only.
    host.windows.get('main')!.visible = false;
    const framesBefore = host.ops.filter((op) => op === 'window.setSize main').length;
    localStorage.setItem('zendaro:popup-size', 'l');
    act(() => host.fire('popup:size-changed'));
    await steps(1000, 50);
    expect(host.ops.filter((op) => op === 'window.setSize main').length).toBeGreaterThan(framesBefore);
    expect(host.windows.get('main')!.visible).toBe(false);
    localStorage.removeItem('zendaro:popup-size');
  });

  it.each([
    ['an unverified session goes to the code screen', () => signedIn(userOf('acct-u', false)), 'cloud-account-0-1'],
    ['a revoked token goes to sign-in', () => authWith({ sessionStatus: 'revoked' }), 'authentication-0-0'],
  ])('%s', async (_name, value, screenId) => {
    auth.value = value();
    profile = () => ({ id: 'p-u', auth_user_id: 'acct-u' });
    mount(collaborators());
    await advance(100);
    expect(root().getAttribute('data-screen')).toBe(screenId);
    expect(document.querySelector('[data-auth-step]')).not.toBeNull();
    if (screenId === 'cloud-account-0-1') expect(document.querySelector('[data-initial-email]')?.getAttribute('data-initial-email')).toBe('acct-u@example.com');
  });

  it('offline on a fresh device shows the offline notice, and Try again re-routes', async () => {
    const deps = collaborators();
    let answer: () => void = () => undefined;
    const retryRestore = vi.fn(() => new Promise<'none'>((resolve) => (answer = () => resolve('none'))));
    auth.value = authWith({ sessionStatus: 'offline', retryRestore });
    const view = mount(deps);
    await advance(50);
    expect(screen.getByRole('heading').textContent).toBe('You’re offline.');
    expect(document.querySelector('.connect-required')).not.toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(screen.getByRole('button', { name: 'Checking…' }).getAttribute('aria-disabled')).toBe('true');
    fireEvent.click(screen.getByRole('button', { name: 'Checking…' }));
    expect(retryRestore).toHaveBeenCalledTimes(1);
    answer();
    view.rerenderAuth(authWith({ sessionStatus: 'none', retryRestore }));
    await advance(50);
    expect(document.querySelector('.connect-required')).toBeNull();
    expect(root().getAttribute('data-screen')).toBe('hook-0-0');
  });

  it('the offline notice of a device never set up stands alone: no tracking screen, widget or services behind it', async () => {
    const deps = collaborators({ loadProgress: vi.fn(async () => progressOf({ current_screen: 'profile-2-1' })) });
    const retryRestore = vi.fn(async () => 'none' as const);
    auth.value = authWith({ sessionStatus: 'offline', retryRestore });
    const view = mount(deps);
    await steps(3000, 100);
    expect(document.querySelector('.connect-required')).not.toBeNull();
    expect(root().getAttribute('data-screen')).not.toBe('tracking');
    expect(root().getAttribute('data-gate')).toBe('resolved');
    expect(host.windows.has('mini')).toBe(false);
    host.fire('app:hidden', {});
    await steps(1500, 100);
    expect(host.windows.has('mini')).toBe(false);
    expect(deps.initializeAppServices).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    view.rerenderAuth(authWith({ sessionStatus: 'none', retryRestore }));
    await advance(100);
    expect(document.querySelector('.connect-required')).toBeNull();
    expect(root().getAttribute('data-screen')).toBe('authentication-0-0');
  });

  it('offline on a linked, onboarded device opens the popup and the widget beside it', async () => {
    const deps = collaborators({ loadProgress: vi.fn(async () => onboarded), deviceHasLinkedAccount: vi.fn(async () => true) });
    auth.value = authWith({ sessionStatus: 'offline' });
    mount(deps);
    await steps(3000, 100);
    expect(document.querySelector('.connect-required')).toBeNull();
    expect(root().getAttribute('data-screen')).toBe('tracking');
    expect(host.windows.has('mini')).toBe(true);
  });

  it('a retried restore routes once the session it reported is adopted', async () => {
    let answer: () => void = () => undefined;
    const retryRestore = vi.fn(() => new Promise<'restored'>((resolve) => (answer = () => resolve('restored'))));
    auth.value = authWith({ sessionStatus: 'offline', retryRestore });
    const view = mount(collaborators());
    await advance(50);
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    // The restore says "restored" before the session is in the state.
    view.rerenderAuth(authWith({ sessionStatus: 'restored', retryRestore }));
    await advance(50);
    expect(document.querySelector('.connect-required')).not.toBeNull();
    profile = () => ({ id: 'p-r', auth_user_id: 'acct-r' });
    view.rerenderAuth(signedIn(userOf('acct-r'), { retryRestore }));
    answer();
    await advance(100);
    expect(document.querySelector('.connect-required')).toBeNull();
    expect(root().getAttribute('data-screen')).toBe('profile-2-1');
  });

  it('a newer start-up run cancels an older one', async () => {
    let releaseFirst: (linked: boolean) => void = () => undefined;
    const deviceHasLinkedAccount = vi
      .fn<() => Promise<boolean>>()
      .mockImplementationOnce(() => new Promise((resolve) => (releaseFirst = resolve)))
      .mockImplementation(async () => false);
    const deps = collaborators({ deviceHasLinkedAccount, loadProgress: vi.fn(async () => onboarded) });
    auth.value = authWith({ sessionStatus: 'offline' });
    const view = mount(deps);
    await advance(20);
    view.rerenderAuth(authWith({ sessionStatus: 'none' }));
    await advance(20);
    expect(root().getAttribute('data-screen')).toBe('authentication-0-0');
    // The older run, offline on a linked, onboarded device, would open the popup.
    releaseFirst(true);
    await advance(50);
    expect(root().getAttribute('data-screen')).toBe('authentication-0-0');
    expect(document.querySelector('.connect-required')).toBeNull();
  });

  it('a blocking restore whose steps all hang ends within 24 s with the popup open', async () => {
    const loadProgress = vi.fn<() => Promise<OnboardingProgressState | null>>().mockResolvedValueOnce(progressOf()).mockResolvedValue(onboarded);
    const tracking = idleTracking({ refreshLocalTrackingData: () => never(), refreshProjectTotals: () => never() });
    const deps = collaborators({ loadProgress, restoreFromCloud: () => never(), pushNow: () => never() });
    auth.value = signedIn(userOf('acct-a'));
    profile = () => ({ id: 'p-a', auth_user_id: 'acct-a' });
    mount(deps, tracking);
    await advance(10);
    expect(document.querySelector('[data-card="Restoring your data"]')).not.toBeNull();
    expect(document.querySelector('[role="progressbar"]')?.getAttribute('aria-valuenow')).toBe('18');
    await advance(10000);
    expect(screen.getByText('Opening what is already on this device.')).toBeTruthy();
    await advance(13900);
    expect(document.querySelector('[data-card="Restoring your data"]')).not.toBeNull();
    await advance(200);
    expect(root().getAttribute('data-screen')).toBe('tracking');
    expect(document.querySelector('[data-card]')).toBeNull();
    expect(screen.getByRole('button', { name: 'Open dashboard' })).toBeTruthy();
  });
});

describe('StartupRouter after a sign-in', () => {
  it('ignores a second onAuthenticated while the first routes, holds the setup view 2.6 s, then follows the hosted flag', async () => {
    const deps = collaborators({
      readHostedOnboarding: vi.fn(async () => ({ completed: true, onboardingData: { v4: { a: 1 }, role: 'dev' } })),
    });
    const view = mount(deps);
    await advance(50);
    expect(root().getAttribute('data-screen')).toBe('hook-0-0');
    const user = userOf('acct-n');
    profile = () => ({ id: 'p-n', auth_user_id: 'acct-n' });
    view.rerenderAuth(signedIn(user));
    await advance(0);
    // Drive the callback the sign-in screens call, twice.
    const setup = () => document.querySelector('[data-screen-id="setup"]');
    const signedInButton = screen.getByRole('button', { name: 'Signed in' });
    fireEvent.click(signedInButton);
    fireEvent.click(signedInButton);
    await advance(10);
    expect(setup()).not.toBeNull();
    expect(deps.readSessionUser).toHaveBeenCalledTimes(1);
    await advance(2000);
    expect(setup()).not.toBeNull();
    await advance(700);
    expect(setup()).toBeNull();
    expect(deps.saveResponse).toHaveBeenCalledWith('v4', { a: 1 });
    expect(deps.saveResponse).toHaveBeenCalledWith('role', 'dev');
    expect(deps.markComplete).toHaveBeenCalledTimes(1);
    expect(root().getAttribute('data-screen')).toBe('tracking');
  });
});

describe('identity recovery', () => {
  it('signs another account’s local profile out 1.8 s after the first auth-recovery', async () => {
    const deps = collaborators({ loadProgress: vi.fn(async () => onboarded) });
    const signOut = vi.fn(async () => undefined);
    auth.value = signedIn(userOf('acct-a'), { signOut });
    profile = () => ({ id: 'p-b', auth_user_id: 'acct-b' });
    mount(deps);
    const noticed = () => vi.mocked(console.warn).mock.calls.some(([line]) => line === '[APP] Product identity mismatch detected; waiting before recovery');
    let waited = 0;
    while (!noticed() && waited < 2000) {
      await advance(10);
      waited += 10;
    }
    expect(noticed()).toBe(true);
    // The reload on a mismatch flips the gate back to "waiting" and again, without restarting the wait.
    await steps(1700);
    expect(signOut).not.toHaveBeenCalled();
    await steps(150);
    expect(signOut).toHaveBeenCalledTimes(1);
    await advance(10);
    expect(root().getAttribute('data-screen')).toBe('authentication-0-0');
    expect(console.error).toHaveBeenCalledWith('[APP] Product identity recovery required; clearing bad auth/local state', expect.objectContaining({ authUserId: 'acct-a', delayMs: 1800 }));
  });

  it('does not sign out when the profile catches up first', async () => {
    const deps = collaborators({ loadProgress: vi.fn(async () => onboarded) });
    const signOut = vi.fn(async () => undefined);
    auth.value = signedIn(userOf('acct-a'), { signOut });
    profile = () => ({ id: 'p-b', auth_user_id: 'acct-b' });
    mount(deps);
    await steps(1300);
    profile = () => ({ id: 'p-a', auth_user_id: 'acct-a' });
    await steps(4000);
    expect(console.warn).toHaveBeenCalledWith('[APP] Product identity mismatch detected; waiting before recovery', expect.anything());
    expect(signOut).not.toHaveBeenCalled();
    expect(root().getAttribute('data-screen')).toBe('tracking');
    expect(screen.getByRole('button', { name: 'Open dashboard' })).toBeTruthy();
  });
});
