// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { candleLit } from '../components/CandleArt';
import type { FocusSessionInfo } from '../services/debug/DebugProvider';
import type { TimeEntry } from '../services/localDb';
import { pillView, projectColor, toolsView, widgetOnBreak, type PillInputs } from './widgetRules';

const focus = (sessionState: string, isActive = true) => ({ sessionState, isActive, blockCountdownSeconds: 61.2 }) as unknown as FocusSessionInfo;
const entry = (entry_type: string) => ({ entry_type }) as unknown as TimeEntry;

describe('on a break and the lit rule', () => {
  it.each([
    ['tracking work', { isTracking: true, templateBreakActive: false, currentEntry: entry('work'), focusSessionInfo: null }, false, true],
    ['a break entry', { isTracking: true, templateBreakActive: false, currentEntry: entry('break'), focusSessionInfo: null }, true, false],
    ['a template break', { isTracking: true, templateBreakActive: true, currentEntry: entry('work'), focusSessionInfo: null }, true, false],
    ['a focus break the popup shows', { isTracking: true, templateBreakActive: false, currentEntry: entry('work'), focusSessionInfo: focus('break') }, true, false],
    ['a focus session at work', { isTracking: true, templateBreakActive: false, currentEntry: entry('work'), focusSessionInfo: focus('work') }, false, true],
    ['stopped', { isTracking: false, templateBreakActive: false, currentEntry: null, focusSessionInfo: null }, false, false],
    ['stopped with a leftover focus break', { isTracking: false, templateBreakActive: false, currentEntry: null, focusSessionInfo: focus('break') }, false, false],
  ])('%s', (_name, context, onBreak, lit) => {
    expect(widgetOnBreak(context)).toBe(onBreak);
    expect(candleLit({ isTracking: context.isTracking, onBreak: widgetOnBreak(context) })).toBe(lit);
  });
});

const base: PillInputs = {
  isTracking: true,
  onBreak: false,
  activityStatus: 'active',
  projectName: 'Client site',
  projectColor: '#336699',
  liveTotalSeconds: 3900,
  breakCountdownSeconds: null,
};

describe('pill', () => {
  it.each<[string, Partial<PillInputs>, { name: string; time: string; label: string; dot: string }]>([
    ['tracking, over an hour', {}, { name: 'Client site', time: '1h 5m', label: 'Client site, 1h 5m. Switch project', dot: 'project' }],
    ['tracking, under an hour', { liveTotalSeconds: 2700.9 }, { name: 'Client site', time: '45m', label: 'Client site, 45m. Switch project', dot: 'project' }],
    ['no project', { projectName: null }, { name: 'your work', time: '1h 5m', label: 'your work, 1h 5m. Switch project', dot: 'project' }],
    ['idle', { activityStatus: 'idle' }, { name: 'Client site', time: '1h 5m', label: 'Client site, 1h 5m. Switch project', dot: 'idle' }],
    ['on break with a countdown', { onBreak: true, breakCountdownSeconds: 61.2 }, { name: 'Break', time: '1:02 left', label: 'Break, 1:02 left. Switch project', dot: 'break' }],
    ['on break without a countdown', { onBreak: true }, { name: 'Break', time: '', label: 'Break. Switch project', dot: 'break' }],
    ['not tracking', { isTracking: false }, { name: 'Not tracking', time: '', label: 'Not tracking. Start on a project', dot: 'off' }],
  ])('%s', (_name, change, expected) => {
    const view = pillView({ ...base, ...change });
    expect({ name: view.name, time: view.time, label: view.label, dot: view.dot }).toEqual(expected);
    expect(view.off).toBe(expected.dot === 'off');
  });

  it('uses the project colour only while active, and a safe one for bad input', () => {
    expect(pillView(base).dotColor).toBe('#336699');
    expect(pillView({ ...base, activityStatus: 'away' }).dotColor).toBeNull();
    expect.soft(projectColor('red')).toBe('#c77d4c');
    expect.soft(projectColor('#12345')).toBe('#c77d4c');
    expect.soft(projectColor('url(x)')).toBe('#c77d4c');
    expect.soft(projectColor(undefined)).toBe('#c77d4c');
    expect.soft(projectColor('#A0b1C2')).toBe('#A0b1C2');
  });
});

describe('tools', () => {
  it.each([
    ['stopped', false, false, ['Start tracking', 'Start', false], ['Take a break. Start tracking first', 'Break', true, false]],
    ['tracking', true, false, ['Stop tracking', 'Stop', false], ['Take a break', 'Break', false, false]],
    ['on break', true, true, ['Stop tracking. End the break first', 'Stop', true], ['Back to work', 'Resume', false, true]],
  ] as const)('%s', (_name, isTracking, onBreak, toggle, pause) => {
    const view = toolsView({ isTracking, onBreak });
    expect([view.toggle.accessibleLabel, view.toggle.text, view.toggle.disabled]).toEqual(toggle);
    expect([view.pause.accessibleLabel, view.pause.text, view.pause.disabled, view.pause.active]).toEqual(pause);
  });
});
