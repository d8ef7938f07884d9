import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Project } from '../../services/localDb';
import type { UserProfile } from '../../services/user/userProfile';
import { MemoryStorage } from '../../test/memoryStorage';
import type { RegionName } from '../pointer/clickThrough';
import type { WidgetInboxView } from '../inbox/useWidgetInbox';
import { NOTE_DRAFT_LEGACY_KEY, layerShift, menuRows, noteDraftKey, readNoteDraft } from './panelRules';
import { useWidgetPanels, type PanelDeps, type PanelInputs } from './useWidgetPanels';

const project = (id: string, name = id, status = 'active') => ({ id, name, color: '#336699', status }) as Project;
const six = ['a', 'b', 'c', 'd', 'e', 'f'].map((id) => project(id, `Project ${id}`));

describe('menu rows', () => {
  it('four while tracking with the tracked one fourth, five when not, archived ones left out', () => {
    expect(menuRows(six, 'f', true).map((r) => [r.id, r.checked])).toEqual([['a', false], ['b', false], ['c', false], ['f', true]]);
    expect(menuRows(six, 'b', true).map((r) => r.id)).toEqual(['a', 'b', 'c', 'd']);
    expect(menuRows(six, 'f', false).map((r) => [r.id, r.checked])).toEqual([['a', false], ['b', false], ['c', false], ['d', false], ['e', false]]);
    expect(menuRows([project('x', 'Old', 'archived'), ...six.slice(0, 2)], null, false).map((r) => r.id)).toEqual(['a', 'b']);
  });
});

describe('layers', () => {
  it.each([
    [20, 300, 400, 0],
    [2, 300, 400, 6],
    [120, 300, 400, -28],
    [10, 390, 400, -5],
  ])('a layer at %d, %d wide in %d: shifted %d', (left, width, viewport, shift) => {
    expect(layerShift(left, width, viewport)).toBe(shift);
  });
});

const inbox = (over: Partial<WidgetInboxView> = {}): WidgetInboxView => ({
  showing: null,
  now: 0,
  triggerAction: vi.fn(),
  dismiss: vi.fn(),
  hold: vi.fn(),
  ...over,
});

const profile = { id: 'prof-1', auth_user_id: 'user-1', project_check_in_enabled: true, project_check_in_interval_minutes: 15, time_format: '24h' } as unknown as UserProfile;

function setup(over: Partial<PanelInputs> = {}, depsOver: Partial<PanelDeps> = {}) {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2026-12-17T10:30:00'));
  const store = new MemoryStorage();
  const deps: PanelDeps = {
    now: () => Date.now(),
    setTimeout: (run, ms) => setTimeout(run, ms),
    clearTimeout: (h) => clearTimeout(h as number),
    storage: () => store,
    emitToMain: vi.fn(async () => undefined),
    saveNote: vi.fn(async () => ({})),
    updateProfile: vi.fn(async () => ({})),
    acceptFocus: vi.fn(),
    ...depsOver,
  };
  const base: PanelInputs = {
    tracking: { isTracking: true, activeProject: six[0]!, currentEntry: { id: 'entry-1' } as never, projects: six },
    onBreak: false,
    profile,
    inbox: inbox(),
    regions: ['capsule'],
    ...over,
  };
  const hook = renderHook((props: PanelInputs) => useWidgetPanels(props, deps), { initialProps: base });
  return { hook, deps, store, base };
}

beforeEach(() => localStorage.clear());
afterEach(() => vi.useRealTimers());

describe('project menu', () => {
  it('"On <name> now." once the switch goes through; "The switch did not go through." 5 s after one that did not', async () => {
    const { hook, deps, base } = setup();
    act(() => hook.result.current.open('menu'));
    expect(hook.result.current.panel).toBe('menu');
    act(() => hook.result.current.pickProject('c', 'Project c'));
    expect(hook.result.current.panel).toBeNull();
    expect(deps.emitToMain).toHaveBeenCalledWith('tracking:request-project-switch', { source: 'widget', projectId: 'c' });
    hook.rerender({ ...base, tracking: { ...base.tracking, activeProject: six[2]! } });
    expect(hook.result.current.chip?.text).toBe('On Project c now.');

    act(() => hook.result.current.pickProject('d', ''));
    act(() => void vi.advanceTimersByTime(4999));
    expect(hook.result.current.chip).toBeNull();
    act(() => void vi.advanceTimersByTime(1));
    expect(hook.result.current.chip).toMatchObject({ text: 'The switch did not go through.', tone: 'idle' });
  });

  it('on a break a pick says so and asks nothing; the tracked project picked does nothing', () => {
    const { hook, deps } = setup({ onBreak: true });
    act(() => hook.result.current.pickProject('b', 'Project b'));
    expect(hook.result.current.chip).toMatchObject({ text: 'On a break. End it to switch.', icon: 'coffee', tone: 'break' });
    act(() => void vi.advanceTimersByTime(6000));
    expect(hook.result.current.chip).toBeNull();
    const tracked = setup();
    act(() => tracked.hook.result.current.pickProject('a', 'Project a'));
    expect(tracked.deps.emitToMain).not.toHaveBeenCalled();
    expect(deps.emitToMain).not.toHaveBeenCalled();
  });

  it('the "Check-ins" switch writes the device\'s mirror and the profile', async () => {
    const { hook, deps } = setup();
    expect(hook.result.current.checkIns).toEqual({ enabled: true, intervalMinutes: 15 });
    act(() => hook.result.current.toggleCheckIns());
    expect(hook.result.current.checkIns?.enabled).toBe(false);
    expect(localStorage.getItem('zendaro:checkin-choice:prof-1')).toBe('0');
    expect(deps.updateProfile).toHaveBeenCalledWith('prof-1', { project_check_in_enabled: false });
  });

  it('closes 700 ms after the pointer left every region; opening it again closes it', () => {
    const { hook, base } = setup();
    act(() => hook.result.current.open('menu'));
    hook.rerender({ ...base, regions: [] });
    act(() => void vi.advanceTimersByTime(690));
    expect(hook.result.current.panel).toBe('menu');
    act(() => void vi.advanceTimersByTime(10));
    expect(hook.result.current.panel).toBeNull();
    hook.rerender({ ...base });
    act(() => hook.result.current.open('menu'));
    act(() => hook.result.current.open('menu'));
    expect(hook.result.current.panel).toBeNull();
  });

  it('opening a panel skips a check-in that asks and dismisses any other message; the chip goes', () => {
    const skip = inbox({ showing: { message: { id: 'm1', moment: 'check-in', actions: [{ id: 'checkin-skip', label: 'Skip' }] } } as never });
    const { hook } = setup({ inbox: skip });
    act(() => hook.result.current.open('menu'));
    expect(skip.triggerAction).toHaveBeenCalledWith('checkin-skip');
    const other = inbox({ showing: { message: { id: 'm2', moment: 'session-hour', actions: [] } } as never });
    const second = setup({ inbox: other });
    act(() => second.hook.result.current.open('note'));
    expect(other.dismiss).toHaveBeenCalled();
  });
});

describe('note card', () => {
  it('pins a "manual" note to the running entry and project: "Pinned to <project> at <time>."; the window takes the keyboard only while it is open', async () => {
    const { hook, deps, store } = setup();
    act(() => hook.result.current.open('note'));
    expect(deps.acceptFocus).toHaveBeenLastCalledWith(true, true);
    act(() => hook.result.current.setDraft('  Reviewing the draft '));
    expect(store.getItem(noteDraftKey('user-1'))).toBe('  Reviewing the draft ');
    await act(() => hook.result.current.saveNote());
    expect(deps.saveNote).toHaveBeenCalledWith({ body: 'Reviewing the draft', source: 'manual', timeEntryId: 'entry-1', projectId: 'a' });
    expect(hook.result.current.panel).toBeNull();
    expect(hook.result.current.chip).toMatchObject({ text: 'Pinned to Project a at 10:30.', icon: 'pin', durationMs: 8000 });
    expect(store.getItem(noteDraftKey('user-1'))).toBeNull();
    expect(deps.acceptFocus).toHaveBeenLastCalledWith(false, false);
  });

  it('a failed save says "Not saved. Try again." and keeps the draft', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const { hook } = setup({}, { saveNote: vi.fn(async () => Promise.reject(new Error('disk full'))) });
    act(() => hook.result.current.open('note'));
    act(() => hook.result.current.setDraft('Reviewing'));
    await act(() => hook.result.current.saveNote());
    expect(hook.result.current).toMatchObject({ panel: 'note', draft: 'Reviewing', noteError: 'Not saved. Try again.' });
    expect(warn).toHaveBeenCalledWith('[WIDGET] note not saved', expect.any(Error));
    warn.mockRestore();
  });

  it('closes after 1500 ms away blank, 60 s with a draft, never while its box has the focus', () => {
    const { hook, base } = setup();
    act(() => hook.result.current.open('note'));
    hook.rerender({ ...base, regions: [] });
    act(() => void vi.advanceTimersByTime(1500));
    expect(hook.result.current.panel).toBeNull();

    hook.rerender({ ...base });
    act(() => hook.result.current.open('note'));
    act(() => hook.result.current.setDraft('half a thought'));
    hook.rerender({ ...base, regions: [] as RegionName[] });
    act(() => void vi.advanceTimersByTime(59_000));
    expect(hook.result.current.panel).toBe('note');
    act(() => hook.result.current.setNoteFocused(true));
    act(() => void vi.advanceTimersByTime(5_000));
    expect(hook.result.current.panel).toBe('note');
    act(() => hook.result.current.setNoteFocused(false));
    act(() => void vi.advanceTimersByTime(60_000));
    expect(hook.result.current.panel).toBeNull();
  });

  it('the draft moves off the unscoped key; an unreadable or long one reads safely', () => {
    const store = new MemoryStorage();
    store.setItem(NOTE_DRAFT_LEGACY_KEY, 'old');
    store.setItem(noteDraftKey('user-1'), 'x'.repeat(200));
    const { hook } = setup({}, { storage: () => store });
    expect(store.getItem(NOTE_DRAFT_LEGACY_KEY)).toBeNull();
    expect(hook.result.current.draft).toHaveLength(140);
    const broken = { getItem: () => { throw new Error('denied'); }, setItem: () => undefined, removeItem: () => undefined };
    expect(readNoteDraft(broken, 'user-1')).toBe('');
  });
});

describe('chips', () => {
  it('a new chip replaces the old and restarts its time; a message that shows clears it; "widget:hidden" clears it and the panels', () => {
    const { hook, base } = setup();
    act(() => hook.result.current.showChip({ id: 'chip-1', icon: 'pin', tone: 'accent', text: 'one', durationMs: 5000 }));
    act(() => void vi.advanceTimersByTime(4000));
    act(() => hook.result.current.showChip({ id: 'chip-2', icon: 'pin', tone: 'accent', text: 'two', durationMs: 5000 }));
    act(() => void vi.advanceTimersByTime(4000));
    expect(hook.result.current.chip?.text).toBe('two');
    act(() => void vi.advanceTimersByTime(1000));
    expect(hook.result.current.chip).toBeNull();

    act(() => hook.result.current.showChip({ id: 'chip-3', icon: 'pin', tone: 'accent', text: 'three', durationMs: 5000 }));
    hook.rerender({ ...base, inbox: inbox({ showing: { message: { id: 'm9', actions: [] } } as never }) });
    expect(hook.result.current.chip).toBeNull();

    act(() => hook.result.current.open('menu'));
    act(() => hook.result.current.showChip({ id: 'chip-4', icon: 'pin', tone: 'accent', text: 'four', durationMs: 5000 }));
    act(() => hook.result.current.hidden());
    expect(hook.result.current).toMatchObject({ panel: null, chip: null, noteError: null });
  });
});

describe('closing a panel', () => {
  it('clears the chip, whether closed by a pick, by leaving or by hand', () => {
    const { hook, base } = setup();
    act(() => hook.result.current.open('menu'));
    act(() => hook.result.current.showChip({ id: 'chip-1', icon: 'pin', tone: 'accent', text: 'one', durationMs: 5000 }));
    act(() => hook.result.current.close());
    expect(hook.result.current).toMatchObject({ panel: null, chip: null });
    act(() => hook.result.current.open('menu'));
    act(() => hook.result.current.showChip({ id: 'chip-2', icon: 'pin', tone: 'accent', text: 'two', durationMs: 5000 }));
    hook.rerender({ ...base, regions: [] });
    act(() => void vi.advanceTimersByTime(700));
    expect(hook.result.current).toMatchObject({ panel: null, chip: null });
  });
});
