import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { FocusSessionInfo } from '../../debug/DebugProvider';
import { FOCUS_ACTION_EVENT, FOCUS_LIFECYCLE_EVENT, useFocusTrackingTie, type FocusLifecycleDetail } from './useFocusTrackingTie';
import { useFocusSession, type FocusClockInput } from './useFocusSession';

interface Props {
  clock: FocusClockInput;
  templateId: string | null;
  custom?: { workMinutes: number; breakMinutes: number } | null;
}

function mount(initial: Props) {
  const breakFlags: boolean[] = [];
  const infos: Array<FocusSessionInfo | null> = [];
  const setTemplateBreakActive = (active: boolean) => breakFlags.push(active);
  const updateSessionInfo = (info: FocusSessionInfo | null) => infos.push(info);
  const lifecycle: FocusLifecycleDetail[] = [];
  const onLifecycle = (event: Event) => lifecycle.push((event as CustomEvent<FocusLifecycleDetail>).detail);
  window.addEventListener(FOCUS_LIFECYCLE_EVENT, onLifecycle);
  const hook = renderHook(
    (props: Props) => {
      const focus = useFocusSession({ templateId: props.templateId, custom: props.custom, clock: props.clock });
      useFocusTrackingTie(focus, {
        isTracking: props.clock.tracking,
        entryId: props.clock.entryId,
        dayTotalSeconds: 100 + props.clock.seconds,
        templateColor: '#8B5CF6',
        templateIdInEffect: props.templateId ?? 'deep-work',
        templateNameInEffect: 'Deep Work',
        setTemplateBreakActive,
        updateSessionInfo,
      });
      return focus;
    },
    { initialProps: initial },
  );
  let props = initial;
  const to = (patch: Partial<FocusClockInput>) => {
    props = { ...props, clock: { ...props.clock, ...patch } };
    hook.rerender(props);
  };
  /** Renders at each of these clock seconds, as the live tick would at those moments. */
  const at = (...seconds: number[]) => {
    for (const s of seconds) to({ seconds: s });
  };
  const cleanup = () => window.removeEventListener(FOCUS_LIFECYCLE_EVENT, onLifecycle);
  return { hook, to, at, breakFlags, infos, lifecycle, cleanup, setTemplate: (p: Partial<Props>) => hook.rerender((props = { ...props, ...p })) };
}

const idleClock: FocusClockInput = { seconds: 0, entryId: null, tracking: false, now: '' };
const dispatch = (type: string, minutes?: number) =>
  !window.dispatchEvent(new CustomEvent(FOCUS_ACTION_EVENT, { cancelable: true, detail: { type, minutes } }));

describe('useFocusSession tied to tracking', () => {
  it('starts with tracking, turns deep-work blocks into breaks and back, and announces each phase', () => {
    const t = mount({ clock: idleClock, templateId: 'deep-work' });
    t.to({ tracking: true, entryId: 'e1', seconds: 0 });
    expect(t.hook.result.current).toMatchObject({ isActive: true, blockCountdownSeconds: 3000 });
    t.at(1500, 3000, 3001);
    expect(t.hook.result.current.machine.sessionState).toBe('break');
    expect(t.breakFlags.at(-1)).toBe(true);
    t.at(3300, 3601, 3605, 3606);
    expect(t.hook.result.current.machine).toMatchObject({ sessionState: 'work', blockNumber: 2 });
    expect(t.breakFlags.at(-1)).toBe(false);
    expect(t.lifecycle.map((d) => d.type)).toEqual(['session-start', 'work-complete', 'break-start', 'break-complete']);
    expect(t.lifecycle[2]).toMatchObject({ templateId: 'deep-work', templateName: 'Deep Work', workDurationMinutes: 50, breakDurationMinutes: 10, blockNumber: 1 });
    expect(t.infos.at(-1)).toMatchObject({ sessionState: 'work', templateColor: '#8B5CF6', totalSeconds: 3706, isActive: true });
    t.to({ tracking: false, entryId: null });
    expect(t.hook.result.current.isActive).toBe(false);
    expect(t.lifecycle.at(-1)?.type).toBe('session-stop');
    t.cleanup();
  });

  it('takes break commands only while active, and marks them handled', () => {
    const t = mount({ clock: idleClock, templateId: 'deep-work' });
    expect(dispatch('start-break')).toBe(false);
    t.to({ tracking: true, entryId: 'e1', seconds: 0 });
    t.at(1200);
    act(() => expect(dispatch('start-break')).toBe(true));
    expect(t.hook.result.current.machine.sessionState).toBe('break');
    t.at(1260);
    act(() => expect(dispatch('extend-break', 5)).toBe(true));
    expect(t.hook.result.current.breakEditMinutes).toBe(15);
    act(() => expect(dispatch('skip-break')).toBe(true));
    expect(t.hook.result.current.machine).toMatchObject({ sessionState: 'work', workElapsed: 1200, blockNumber: 1 });
    expect(dispatch('something-else')).toBe(false);
    t.cleanup();
  });

  it('a new entry restarts the session at block 1', () => {
    const t = mount({ clock: idleClock, templateId: 'sprint' });
    t.to({ tracking: true, entryId: 'e1', seconds: 0 });
    t.at(900, 901, 1081, 1086, 1090);
    expect(t.hook.result.current.machine.blockNumber).toBe(2);
    t.to({ entryId: 'e2', seconds: 0 });
    expect(t.hook.result.current.machine).toMatchObject({ entryId: 'e2', blockNumber: 1, workElapsed: 0, sessionState: 'work' });
    t.cleanup();
  });

  it('custom minutes and a changed template reconfigure the running session', () => {
    const t = mount({ clock: idleClock, templateId: 'custom', custom: { workMinutes: 30, breakMinutes: 5 } });
    t.to({ tracking: true, entryId: 'e1', seconds: 0 });
    expect(t.hook.result.current.template).toMatchObject({ id: 'custom', workDuration: 30, breakDuration: 5 });
    t.at(600);
    t.setTemplate({ custom: { workMinutes: 10, breakMinutes: 5 } });
    expect(t.hook.result.current.machine.sessionState).toBe('work_complete');
    t.setTemplate({ templateId: 'custom', custom: null });
    // "custom" without minutes is freeform
    expect(t.hook.result.current).toMatchObject({ blockCountdownSeconds: null, focusProgress: 0 });
    t.cleanup();
  });

  it('a start asked before the clock runs waits for a running entry', () => {
    const { result, rerender } = renderHook((clock: FocusClockInput) => useFocusSession({ templateId: null, clock }), { initialProps: idleClock });
    act(() => result.current.startSession());
    expect(result.current.isActive).toBe(false);
    rerender({ seconds: 4, entryId: 'e1', tracking: true, now: '' });
    expect(result.current).toMatchObject({ isActive: true, totalSessionSeconds: 4 });
    expect(result.current.template.id).toBe('deep-work');
  });

  it('the timer speed multiplies focus seconds', () => {
    const { result, rerender } = renderHook((clock: FocusClockInput) => useFocusSession({ templateId: 'pomodoro', timerSpeed: 30, clock }), {
      initialProps: { seconds: 0, entryId: 'e1', tracking: true, now: '' },
    });
    act(() => result.current.startSession());
    rerender({ seconds: 10, entryId: 'e1', tracking: true, now: '' });
    expect(result.current.machine.workElapsed).toBe(300);
  });
});
