import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetBridge } from '../../platform';
import { FakeHost } from '../../test/fakeHost';
import { checkInChoiceKey } from '../../services/checkIns/checkInSettings';
import { PROFILE_TOGGLE_FIELDS, readToggles, toggleKeyOfField } from './toggleFields';
import { DEV_TOOLS_KEY, NO_PROFILE_WARNING, useSettingsController } from './useSettingsController';
import { useLocalToggles } from './useLocalToggles';

const user = vi.hoisted(() => ({
  value: {
    currentUser: null as null | Record<string, unknown>,
    loading: false,
    updateUserData: (() => Promise.resolve({})) as (id: string, changes: Record<string, unknown>) => Promise<unknown>,
  },
}));
vi.mock('../../services/user', () => ({ useUser: () => user.value }));
vi.mock('../../services/updater', () => ({ getAppVersion: () => Promise.resolve('0.4.1') }));

let writes: Array<Record<string, unknown>>;
let failWrites: boolean;

function mount(profile: Record<string, unknown> | null = { id: 'p-1' }) {
  user.value.currentUser = profile;
  return renderHook(({ tab }) => useSettingsController(tab), { initialProps: { tab: 'general' as const } });
}

const advance = (ms: number) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });

beforeEach(() => {
  vi.useFakeTimers();
  writes = [];
  failWrites = false;
  user.value.loading = false;
  user.value.updateUserData = vi.fn(async (_id: string, changes: Record<string, unknown>) => {
    writes.push(changes);
    if (failWrites) throw new Error('disk full');
    return {};
  });
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  window.localStorage.clear();
});

describe('profile switches', () => {
  it('read only boolean profile values, falling back to each default, and map fields back to keys', () => {
    expect(PROFILE_TOGGLE_FIELDS).toHaveLength(27);
    const toggles = readToggles({ show_in_menu_bar: false, launch_on_startup: 'yes', play_sounds: 0 });
    expect(toggles.showInMenuBar).toBe(false);
    expect(toggles.launchOnStartup).toBe(false);
    expect(toggles.playSounds).toBe(true);
    expect(toggleKeyOfField('widget_coach_enabled')).toBe('widgetCoach');
    expect(toggleKeyOfField('display_name')).toBeNull();
  });

  it('setToggle and flip write their field at once; the save state shows saved for 2 s', async () => {
    const { result } = mount({ id: 'p-1', blur_window_titles: false });
    await advance(0);
    act(() => result.current.flip('blurWindowTitles'));
    expect(result.current.toggles.blurWindowTitles).toBe(true);
    await advance(0);
    expect(writes).toEqual([{ blur_window_titles: true }]);
    expect(result.current.saveState).toBe('saved');
    await advance(1999);
    expect(result.current.saveState).toBe('saved');
    await advance(1);
    expect(result.current.saveState).toBe('idle');
  });

  it('a failed write keeps the chosen value and shows the error for 5 s', async () => {
    const { result } = mount();
    await advance(0);
    failWrites = true;
    act(() => result.current.setToggle('dndEnabled', true));
    await advance(0);
    expect(result.current.toggles.dndEnabled).toBe(true);
    expect(result.current.saveState).toBe('error');
    await advance(4999);
    expect(result.current.saveState).toBe('error');
    await advance(1);
    expect(result.current.saveState).toBe('idle');
  });

  it('without a profile nothing is written, with a warning unless it is still loading', async () => {
    const { result } = mount(null);
    await act(async () => {
      expect(await result.current.persistSettings({ play_sounds: false })).toBe(false);
    });
    expect(console.warn).toHaveBeenCalledWith(NO_PROFILE_WARNING);
    vi.mocked(console.warn).mockClear();
    user.value.loading = true;
    const again = mount(null);
    await act(async () => {
      await again.result.current.persistSettings({ play_sounds: false });
    });
    expect(console.warn).not.toHaveBeenCalledWith(NO_PROFILE_WARNING);
    expect(writes).toEqual([]);
  });
});

describe('debounced writes', () => {
  it('three idle-threshold changes within 450 ms write once, with the last value', async () => {
    const { result } = mount({ id: 'p-1', idle_threshold_minutes: 120 });
    await advance(0);
    act(() => result.current.setIdleThreshold(150));
    await advance(200);
    act(() => result.current.setIdleThreshold(180));
    await advance(200);
    act(() => result.current.setIdleThreshold(210));
    expect(result.current.idleThreshold).toBe(210);
    await advance(449);
    expect(writes).toEqual([]);
    await advance(1);
    expect(writes).toEqual([{ idle_threshold_minutes: 210 }]);
  });

  it('a change then pagehide is written at once, and not again when the pause ends', async () => {
    const { result } = mount({ id: 'p-1' });
    await advance(0);
    act(() => result.current.setBreakInterval(65));
    act(() => {
      window.dispatchEvent(new Event('pagehide'));
    });
    await advance(0);
    expect(writes).toEqual([{ break_interval_minutes: 65 }]);
    await advance(1000);
    expect(writes).toHaveLength(1);
  });

  it('unmounting writes every pending change', async () => {
    const { result, unmount } = mount({ id: 'p-1' });
    await advance(0);
    act(() => {
      result.current.checkIns.setInterval(400);
      result.current.setIdleThreshold(0);
    });
    unmount();
    await advance(0);
    // Check-ins were on by default: the new interval makes that an explicit choice, still on.
    expect(writes).toEqual(expect.arrayContaining([{ project_check_in_interval_minutes: 240 }, { idle_threshold_minutes: 120 }, { project_check_in_enabled: true }]));
    expect(writes).toHaveLength(3);
    expect(window.localStorage.getItem('zendaro:checkin-choice:p-1')).toBe('1');
  });

  it('a new work window fills every enabled day, sets the daily goal, and writes after the pause', async () => {
    const { result } = mount({ id: 'p-1', daily_goal_hours: 8, weekly_goal_hours: 40, monthly_goal_hours: 160 });
    await advance(0);
    act(() => result.current.setWorkWindow({ start: 540, end: 990 }));
    expect(result.current.span).toBe(7.5);
    expect(result.current.goals).toEqual({ daily: 7.5, weekly: 38, monthly: 152 });
    await advance(0);
    // The goals that follow the window are written at once.
    expect(writes).toEqual([{ weekly_goal_hours: 38, monthly_goal_hours: 152 }]);
    await advance(450);
    const windowWrite = writes[1] as { work_schedule: Record<string, { start?: string; end?: string; enabled: boolean }>; daily_goal_hours: number };
    expect(windowWrite.daily_goal_hours).toBe(7.5);
    expect(windowWrite.work_schedule.monday).toEqual({ enabled: true, start: '09:00', end: '16:30' });
    expect(windowWrite.work_schedule.saturday).toEqual({ enabled: false });
  });
});

describe('loading from the profile', () => {
  it('reads once per profile id: a changed record with the same id keeps the shown state', async () => {
    const hook = mount({ id: 'p-1', time_format: '24h', first_day_of_week: 'SUNDAY', dnd_start: '22:10', prompt_discard_idle: true });
    await advance(0);
    expect(hook.result.current.timeFormat).toBe('24h');
    expect(hook.result.current.firstDayOfWeek).toBe('Sun');
    expect(hook.result.current.quietHours.start).toBe('22:10');
    expect(hook.result.current.idleReturnMode).toBe('ask');
    user.value.currentUser = { id: 'p-1', time_format: '12h' };
    hook.rerender({ tab: 'general' });
    await advance(0);
    expect(hook.result.current.timeFormat).toBe('24h');
    user.value.currentUser = { id: 'p-2', time_format: '12h' };
    hook.rerender({ tab: 'general' });
    await advance(0);
    expect(hook.result.current.timeFormat).toBe('12h');
    expect(hook.result.current.idleReturnMode).toBe('keep');
  });

  it('idle return modes write both flags', async () => {
    const { result } = mount();
    await advance(0);
    act(() => result.current.setIdleReturnMode('off'));
    await advance(0);
    expect(writes).toEqual([{ prompt_discard_idle: false, auto_pause_on_idle: true }]);
  });
});

describe('check-ins', () => {
  it('on only by default: turning off records the choice off and writes false', async () => {
    const { result } = mount({ id: 'p-1' });
    await advance(0);
    expect(result.current.checkIns.on).toBe(true);
    act(() => result.current.checkIns.toggle());
    await advance(0);
    expect(writes).toEqual([{ project_check_in_enabled: false }]);
    expect(window.localStorage.getItem(checkInChoiceKey('p-1'))).toBe('0');
    expect(result.current.checkIns.on).toBe(false);
  });

  it('with an explicit choice the switch flips the stored value', async () => {
    window.localStorage.setItem(checkInChoiceKey('p-1'), '0');
    const { result } = mount({ id: 'p-1', project_check_in_enabled: false });
    await advance(0);
    expect(result.current.checkIns.on).toBe(false);
    act(() => result.current.checkIns.toggle());
    await advance(0);
    expect(writes).toEqual([{ project_check_in_enabled: true }]);
    expect(window.localStorage.getItem(checkInChoiceKey('p-1'))).toBe('1');
  });
});

describe('developer switch', () => {
  const clicks = async (result: { current: ReturnType<typeof useSettingsController> }, gaps: number[]) => {
    act(() => result.current.versionClick());
    for (const gap of gaps) {
      await advance(gap);
      act(() => result.current.versionClick());
    }
  };

  it('five clicks 1.4 s apart turn dev tools on, the message clears after 6 s, five more turn them off', async () => {
    const { result } = mount();
    await advance(0);
    await clicks(result, [1400, 1400, 1400, 1400]);
    expect(window.localStorage.getItem(DEV_TOOLS_KEY)).toBe('1');
    expect(result.current.devMessage).toBe('Dev tools on. Reopen the dashboard.');
    await advance(6000);
    expect(result.current.devMessage).toBeNull();
    await clicks(result, [100, 100, 100, 100]);
    expect(window.localStorage.getItem(DEV_TOOLS_KEY)).toBeNull();
    expect(result.current.devMessage).toBe('Dev tools hidden. Reopen the dashboard.');
  });

  it('one gap of 1.6 s restarts the count', async () => {
    const { result } = mount();
    await advance(0);
    await clicks(result, [1400, 1400, 1600, 1400]);
    expect(window.localStorage.getItem(DEV_TOOLS_KEY)).toBeNull();
    expect(result.current.devMessage).toBeNull();
  });
});

describe('useLocalToggles', () => {
  it('flips a device switch, stores "1"/"0" and hands the new value to the callback', () => {
    const { result } = renderHook(() => useLocalToggles());
    expect(result.current.toggles['global-shortcut-enabled']).toBe(true);
    expect(result.current.toggles['count-voice-as-activity']).toBe(false);
    const seen = vi.fn();
    act(() => result.current.toggleLocalSetting('global-shortcut-enabled', seen));
    expect(seen).toHaveBeenCalledWith(false);
    expect(window.localStorage.getItem('zendaro:global-shortcut-enabled')).toBe('0');
    expect(result.current.toggles['global-shortcut-enabled']).toBe(false);
  });
});

describe('tracking panel size', () => {
  afterEach(() => resetBridge());

  it('stores the size on this device and tells every window', async () => {
    const host = new FakeHost('dashboard');
    const { result } = mount();
    await advance(0);
    expect(result.current.popupSize).toBe('m');
    act(() => result.current.setPopupSize('l'));
    await advance(0);
    expect(result.current.popupSize).toBe('l');
    expect(window.localStorage.getItem('zendaro:popup-size')).toBe('l');
    const sent = host.emitted('popup:size-changed');
    expect(sent).toHaveLength(1);
    expect(sent[0]).toMatchObject({ target: null, payload: { size: 'l' } });
  });

  it('still stores the size where no window can be told', async () => {
    const { result } = mount();
    await advance(0);
    act(() => result.current.setPopupSize('s'));
    await advance(0);
    expect(window.localStorage.getItem('zendaro:popup-size')).toBe('s');
    expect(result.current.popupSize).toBe('s');
  });
});
