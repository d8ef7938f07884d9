import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetBridge } from '../../platform';
import { FakeHost } from '../../test/fakeHost';
import { buildTrayModel, EMPTY_TRAY_MODEL, isTrayTrackingReady, pickTrayProjects, quickActionFeature, trayModelSignature, type TrayReadinessInputs } from './trayModel';
import { shortcutTexts } from './useGlobalShortcutStatus';
import { useQuickActions, type QuickActionsInputs, type TrayTrackingState } from './useQuickActions';

const p = (id: string, name = id.toUpperCase()) => ({ id, name });

describe('the tray model', () => {
  it.each([
    ['the active one among six recent: the other five', [p('a'), p('b'), p('c'), p('d'), p('e'), p('f')], 'c', ['a', 'b', 'd', 'e', 'f']],
    ['fewer than six: all but the active one', [p('a'), p('b'), p('c')], 'b', ['a', 'c']],
    ['a repeated id appears once', [p('a'), p('a', 'again'), p('b')], null, ['a', 'b']],
    ['six recent, none active: the first five', [p('a'), p('b'), p('c'), p('d'), p('e'), p('f')], null, ['a', 'b', 'c', 'd', 'e']],
  ])('pickTrayProjects: %s', (_name, projects, excluded, ids) => {
    expect(pickTrayProjects(projects, excluded).map((x) => x.id)).toEqual(ids);
  });

  it('builds the empty model until ready, and signs only what the tray shows', () => {
    expect(buildTrayModel(false, true, false, p('a'), [p('b')])).toBe(EMPTY_TRAY_MODEL);
    const model = buildTrayModel(true, true, false, p('a', 'Deep work'), [p('a'), p('b', 'Writing')]);
    expect(model).toEqual({ trackingReady: true, isTracking: true, onBreak: false, activeProjectName: 'Deep work', projects: [p('b', 'Writing')] });
    expect(trayModelSignature(model)).toBe('[true,true,false,"Deep work",[["b","Writing"]]]');
    const extra = { ...model, projects: [{ ...p('b', 'Writing'), color: 'red' } as { id: string; name: string }] };
    expect(trayModelSignature(extra)).toBe(trayModelSignature(model));
    expect(trayModelSignature({ ...model, projects: [p('b', 'Writing 2')] })).not.toBe(trayModelSignature(model));
  });

  it('is ready only on a usable tracking screen', () => {
    const ready: TrayReadinessInputs = {
      isMainWindow: true, inDesktopShell: true, gateResolved: true, screen: 'tracking', identityGate: 'ready',
      startupRestoreShowing: false, connectRequired: false, forcedAuthScreen: false, authTeardownRunning: false, reconsentShowing: false,
    };
    expect(isTrayTrackingReady(ready)).toBe(true);
    expect(isTrayTrackingReady({ ...ready, identityGate: 'waiting' })).toBe(true);
    for (const patch of [
      { isMainWindow: false }, { inDesktopShell: false }, { gateResolved: false }, { screen: 'hook-0-0' }, { identityGate: 'auth-recovery' },
      { startupRestoreShowing: true }, { connectRequired: true }, { forcedAuthScreen: true }, { authTeardownRunning: true }, { reconsentShowing: true },
    ]) expect(isTrayTrackingReady({ ...ready, ...patch })).toBe(false);
  });

  it('names the feature of a request and the shortcut texts', () => {
    expect([quickActionFeature('shortcut', 'toggle'), quickActionFeature('tray', 'toggle'), quickActionFeature('tray', 'project'), quickActionFeature('shortcut', 'project')])
      .toEqual(['global_shortcut', 'tray_toggle', 'tray_project', null]);
    expect(shortcutTexts(null)).toEqual({ hint: 'Start or stop tracking from anywhere.', errorText: null });
    expect(shortcutTexts({ wanted: true, registered: false, acceleratorLabel: 'Ctrl+Alt+Shift+L', error: 'taken' })).toEqual({
      hint: 'Ctrl+Alt+Shift+L starts or stops tracking from anywhere.',
      errorText: 'Ctrl+Alt+Shift+L is already taken by another app. The widget and tray still work. Turn it off and on to try again.',
    });
    expect(shortcutTexts({ wanted: true, registered: true, acceleratorLabel: 'Ctrl+Alt+Shift+L', error: null }).errorText).toBeNull();
  });
});

describe('useQuickActions', () => {
  let host: FakeHost;
  let pushes: unknown[];
  let shortcut: boolean[];
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    host = new FakeHost('main');
    pushes = [];
    shortcut = [];
    host.commands.set('set_tray_quick_actions', (args) => void pushes.push(args.model));
    host.commands.set('set_global_shortcut_enabled', (args) => void shortcut.push(args.enabled as boolean));
    host.commands.set('get_tray_projects_local', () => [p('a', 'Alpha'), p('b', 'Beta')]);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
    resetBridge();
    window.localStorage.clear();
  });
  const idle: TrayTrackingState = { isTracking: false, onBreak: false, activeProject: null };
  const settle = (ms = 0) => act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });

  it('pushes the ready model after the recent projects arrive, registers the wished shortcut, and tears both down', async () => {
    const hook = renderHook((props: QuickActionsInputs) => useQuickActions(props), { initialProps: { active: true, trackingReady: true, tracking: idle } });
    await settle(300);
    expect(host.invoked('get_tray_projects_local')[0]!.args).toEqual({ userId: null, limit: 6 });
    expect(pushes.at(-1)).toMatchObject({ trackingReady: true, projects: [p('a', 'Alpha'), p('b', 'Beta')] });
    expect(shortcut).toEqual([true]);
    const count = pushes.length;
    hook.rerender({ active: true, trackingReady: true, tracking: { ...idle } });
    await settle(300);
    expect(pushes).toHaveLength(count);

    hook.rerender({ active: true, trackingReady: false, tracking: idle });
    await settle();
    expect(pushes.at(-1)).toEqual(EMPTY_TRAY_MODEL);
    expect(shortcut.at(-1)).toBe(false);

    hook.unmount();
    await settle();
    expect(pushes.at(-1)).toEqual(EMPTY_TRAY_MODEL);
    expect(shortcut.at(-1)).toBe(false);
  });

  it('forgets a failed push so the next model pushes again, and follows the relayed preference', async () => {
    let fail = true;
    host.commands.set('set_tray_quick_actions', (args) => {
      pushes.push(args.model);
      if (fail) throw new Error('tray gone');
    });
    const hook = renderHook((props: QuickActionsInputs) => useQuickActions(props), { initialProps: { active: true, trackingReady: true, tracking: idle } });
    await settle(300);
    const failed = pushes.length;
    expect(console.warn).toHaveBeenCalledWith('[QuickActions] set_tray_quick_actions failed:', 'tray gone');
    fail = false;
    hook.rerender({ active: true, trackingReady: true, tracking: { isTracking: true, onBreak: false, activeProject: p('a', 'Alpha') } });
    await settle(300);
    expect(pushes.length).toBeGreaterThan(failed);
    expect(pushes.at(-1)).toMatchObject({ isTracking: true, activeProjectName: 'Alpha', projects: [p('b', 'Beta')] });

    host.fire('quick-actions:shortcut-preference', { enabled: false });
    await settle();
    expect(shortcut.at(-1)).toBe(false);
    host.fire('quick-actions:shortcut-preference', { enabled: 'yes' });
    host.fire('quick-actions:shortcut-preference', { enabled: true });
    await settle();
    expect(shortcut.at(-1)).toBe(true);
  });

  it('merges a burst of data changes into one read, and does nothing while inactive', async () => {
    renderHook(() => useQuickActions({ active: true, trackingReady: true, tracking: idle }));
    await settle(300);
    const reads = host.invoked('get_tray_projects_local').length;
    for (let i = 0; i < 3; i++) host.fire('zendaro:data-changed', { kind: 'projects' });
    host.fire('zendaro:data-changed', { kind: 'clients' });
    await settle(300);
    expect(host.invoked('get_tray_projects_local').length - reads).toBe(1);

    resetBridge();
    host = new FakeHost('main');
    renderHook(() => useQuickActions({ active: false, trackingReady: true, tracking: idle }));
    await settle(400);
    expect(host.invoked()).toEqual([]);
  });

  it('starts from the stored switch', async () => {
    window.localStorage.setItem('zendaro:global-shortcut-enabled', '0');
    renderHook(() => useQuickActions({ active: true, trackingReady: true, tracking: idle }));
    await settle(300);
    expect(shortcut).toEqual([false]);
  });
});
