import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DebugProvider, useDebugControls, type CandleOffsetsProfile, type DebugControls } from './DebugProvider';
import { DEFAULT_CANDLE_TUNING, TUNING_GLOBAL_KEY, TUNING_VERSION, TUNING_VERSION_KEY } from './candleTuning';

type Profile = CandleOffsetsProfile & { id: string };

let controls: DebugControls;
function Probe() {
  controls = useDebugControls();
  return null;
}

function mount(profile: Profile | null, updateProfile = vi.fn(async () => undefined)) {
  const tree = (p: Profile | null) => (
    <DebugProvider profile={p} updateProfile={updateProfile}>
      <Probe />
    </DebugProvider>
  );
  const view = render(tree(profile));
  return { updateProfile, rerender: (p: Profile | null) => view.rerender(tree(p)) };
}

const advance = (ms: number) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });

const cache = (tuning: object) => {
  window.localStorage.setItem(TUNING_VERSION_KEY, TUNING_VERSION);
  window.localStorage.setItem(TUNING_GLOBAL_KEY, JSON.stringify(tuning));
};

const stored = (combined: number, wick: number, flame: number): Profile => ({
  id: 'p-1',
  candle_global_combined_offset: combined,
  candle_global_wick_offset: wick,
  candle_global_flame_offset: flame,
});

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  window.localStorage.clear();
});

describe('candle offsets at start', () => {
  it.each([
    ['nothing on this device', null, DEFAULT_CANDLE_TUNING],
    ['offsets cached on this device', { combinedOffset: -300, wickOffset: 40, flameOffset: 190 }, { combinedOffset: -300, wickOffset: 40, flameOffset: 190 }],
  ])('a fresh profile with %s is read, never written, and the cache stays as it was', async (_case, cached, shown) => {
    if (cached) cache(cached);
    const before = window.localStorage.getItem(TUNING_GLOBAL_KEY);
    const { updateProfile, rerender } = mount(null);
    rerender({ id: 'p-1' });
    // A re-read of the same profile, as every window's broadcast brings, changes nothing either.
    rerender({ id: 'p-1', candle_global_combined_offset: null });
    await advance(1000);
    expect(updateProfile).not.toHaveBeenCalled();
    expect(controls.candleGlobalTuning).toEqual(shown);
    expect(window.localStorage.getItem(TUNING_GLOBAL_KEY)).toBe(before);
  });

  it('a profile with all three offsets wins once, is cached on this device, and is not written back', async () => {
    cache({ combinedOffset: -300, wickOffset: 40, flameOffset: 190 });
    const { updateProfile, rerender } = mount(stored(-320, 50, 210));
    expect(controls.candleGlobalTuning).toEqual({ combinedOffset: -320, wickOffset: 50, flameOffset: 210 });
    expect(JSON.parse(window.localStorage.getItem(TUNING_GLOBAL_KEY)!)).toEqual({ combinedOffset: -320, wickOffset: 50, flameOffset: 210 });
    // Once per window: a later profile does not move them again.
    rerender(stored(-100, 0, 0));
    await advance(1000);
    expect(controls.candleGlobalTuning.combinedOffset).toBe(-320);
    expect(updateProfile).not.toHaveBeenCalled();
  });
});

describe('candle offsets changed', () => {
  it('by this window: written once, rounded, 250 ms after the last change, and not again once the profile has them', async () => {
    const { updateProfile, rerender } = mount({ id: 'p-1' });
    act(() => controls.setCandleGlobalTuning({ wickOffset: 60.4 }));
    await advance(100);
    act(() => controls.setCandleGlobalTuning({ flameOffset: 180.6 }));
    await advance(249);
    expect(updateProfile).not.toHaveBeenCalled();
    await advance(1);
    expect(updateProfile.mock.calls).toEqual([[{ candle_global_combined_offset: -315, candle_global_wick_offset: 60, candle_global_flame_offset: 181 }]]);
    expect(JSON.parse(window.localStorage.getItem(TUNING_GLOBAL_KEY)!)).toEqual({ combinedOffset: -315, wickOffset: 60.4, flameOffset: 180.6 });
    // The stale profile until the re-read lands, then the re-read: neither writes again.
    rerender({ id: 'p-1', candle_global_combined_offset: null });
    rerender(stored(-315, 60, 181));
    await advance(1000);
    expect(updateProfile).toHaveBeenCalledTimes(1);

    act(() => controls.resetCandleGlobalTuning());
    await advance(250);
    expect(updateProfile).toHaveBeenLastCalledWith({ candle_global_combined_offset: -315, candle_global_wick_offset: 53, candle_global_flame_offset: 200 });
  });

  it('by another window: taken from storage without a profile write; a change here equal to the profile writes nothing later', async () => {
    const { updateProfile, rerender } = mount(stored(-320, 50, 210));
    const text = JSON.stringify({ combinedOffset: -250, wickOffset: 10, flameOffset: 100 });
    act(() => {
      window.dispatchEvent(new StorageEvent('storage', { key: TUNING_GLOBAL_KEY, newValue: text }));
    });
    expect(controls.candleGlobalTuning).toEqual({ combinedOffset: -250, wickOffset: 10, flameOffset: 100 });
    rerender(stored(-250, 10, 100));
    act(() => controls.setCandleGlobalTuning({ wickOffset: 10 }));
    await advance(250);
    // The other window changes them again; this one does not write its older set over them.
    rerender(stored(-200, 5, 90));
    await advance(1000);
    expect(updateProfile).not.toHaveBeenCalled();
  });
});

describe('focus session info', () => {
  it('re-renders for a step of the session, not for its per-second figures, which stay readable', () => {
    let renders = 0;
    function Counter() {
      useDebugControls();
      renders += 1;
      return null;
    }
    render(
      <DebugProvider profile={null}>
        <Probe />
        <Counter />
      </DebugProvider>,
    );
    const info = {
      sessionSeconds: 60, totalSeconds: 600, templateId: 'pomodoro', workDurationSeconds: 1500, breakDurationSeconds: 300,
      focusElapsedSeconds: 60, breakElapsedSeconds: 0, blockCountdownSeconds: 1440, progress: 4, templateName: 'Pomodoro',
      templateColor: '#c77d4c', sessionState: 'work', isActive: true,
    };
    act(() => controls.updateSessionInfo(info));
    const afterStart = renders;
    expect(controls.sessionInfo).toEqual(info);
    const later = { ...info, sessionSeconds: 61, totalSeconds: 601, focusElapsedSeconds: 61, blockCountdownSeconds: 1439, progress: 4.1 };
    act(() => controls.updateSessionInfo(later));
    expect(renders).toBe(afterStart);
    expect(controls.readSessionInfo()).toEqual(later);
    act(() => controls.updateSessionInfo({ ...later, sessionState: 'break' }));
    expect(renders).toBeGreaterThan(afterStart);
    expect(controls.sessionInfo?.sessionState).toBe('break');
  });
});
