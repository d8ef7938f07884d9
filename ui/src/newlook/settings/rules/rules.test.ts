// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { appNameKey, nameFromPath, ruleName, rulePathLabel } from './appRules';
import { currencyChoices, parseRate, sanitizeRateInput, shortId } from './billing';
import { countDevClick, quietHourChoices, shortcutKeys, timeZoneLabel } from './smallRules';
import { idleThresholdToStore, IDLE_THRESHOLD_STEPS, stepDown, stepUp } from './stepper';
import { resolveSettingsAddress } from './tabAddress';
import {
  defaultWorkSchedule,
  dragBand,
  dragEnd,
  dragStart,
  formatClock,
  goalsFor,
  parseClockMinutes,
  pressTrack,
  spanHours,
  toggleDay,
  workDaysText,
  workWindowOf,
  type WorkSchedule,
} from './workWindow';

describe('settings addresses', () => {
  it.each([
    ['Privacy', 'tracking', 'apps'],
    ['privacy', 'tracking', 'apps'],
    ['members', 'workspace', 'members'],
    ['help/UPDATES', 'help', 'updates'],
    ['tracking#autopilot', 'tracking', 'autopilot'],
    ['notifications', 'notifications', null],
    ['currency', 'workspace', 'billing'],
    ['candle', 'widget', null],
    ['nonsense', 'general', null],
    ['', 'general', null],
  ])('%s opens %s / %s', (address, tab, section) => {
    expect(resolveSettingsAddress(address)).toEqual({ tab, section });
  });
});

describe('work window', () => {
  const schedule = (start: string, end: string, days = 5): WorkSchedule => {
    const out = defaultWorkSchedule();
    Object.keys(out).forEach((day, index) => {
      out[day] = index < days ? { enabled: true, start, end } : { enabled: false };
    });
    return out;
  };

  it.each([
    ['09:00', '17:00', 5, 8, 40, 160],
    ['09:00', '17:00', 3, 8, 24, 96],
    ['09:00', '16:40', 5, 7.5, 38, 152],
    ['09:00', '16:45', 5, 8, 40, 160],
  ])('%s–%s on %i days gives %f / %i / %i', (start, end, days, daily, weekly, monthly) => {
    const window = workWindowOf(schedule(start, end, days));
    const span = spanHours(window);
    expect(span).toBe(daily);
    expect(goalsFor(span, days)).toEqual({ daily, weekly, monthly });
  });

  it('reads 12-hour clocks and falls back for unreadable times', () => {
    expect(parseClockMinutes('12:30 PM')).toBe(750);
    expect(parseClockMinutes('12:05 AM')).toBe(5);
    expect(parseClockMinutes('9:15pm')).toBe(21 * 60 + 15);
    expect(parseClockMinutes('noon')).toBeNull();
    expect(workWindowOf(schedule('late', 'later'))).toEqual({ start: 540, end: 1020 });
    expect(workWindowOf(schedule('18:00', '08:00'))).toEqual({ start: 1080, end: 1140 });
    expect(formatClock(750, '12h')).toBe('12:30 PM');
    expect(formatClock(0, '12h')).toBe('12:00 AM');
    expect(formatClock(750, '24h')).toBe('12:30');
  });

  it('keeps the handles apart and the end before 23:30', () => {
    const window = { start: 540, end: 1020 };
    expect(dragEnd(window, 23 * 60 + 45)).toEqual({ start: 540, end: 1410 });
    expect(dragStart(window, 1000)).toEqual({ start: 960, end: 1020 });
    expect(dragStart(window, -50)).toEqual({ start: 0, end: 1020 });
    expect(dragBand(window, 1400, 0)).toEqual({ start: 930, end: 1410 });
    expect(pressTrack(window, 780)).toEqual({ start: 780, end: 1020 });
    expect(pressTrack(window, 960)).toEqual({ start: 540, end: 960 });
  });

  it('days keep their times when turned off and take the window when turned on', () => {
    const base = schedule('08:00', '16:00', 5);
    const off = toggleDay(base, 'monday', { start: 540, end: 1020 });
    expect(off.monday).toEqual({ enabled: false, start: '08:00', end: '16:00' });
    expect(toggleDay(off, 'saturday', { start: 540, end: 1020 }).saturday).toEqual({
      enabled: true,
      start: '09:00',
      end: '17:00',
    });
    expect(workDaysText(5, 7.5, 150)).toBe('5 days a week, 37.5h in all, 150h a month.');
    expect(workDaysText(1, 8, 32)).toBe('1 day a week, 8h in all, 32h a month.');
  });
});

describe('steppers', () => {
  it.each([
    [45, 30, 60],
    [60, 30, 90],
    [30, 30, 60],
    [3600, 3570, 3600],
  ])('%i steps down to %i and up to %i', (value, down, up) => {
    expect(stepDown(value, IDLE_THRESHOLD_STEPS)).toBe(down);
    expect(stepUp(value, IDLE_THRESHOLD_STEPS)).toBe(up);
  });

  it.each([
    [0, 120],
    [Number.NaN, 120],
    [10, 30],
    [9999, 3600],
    [44.6, 45],
  ])('idle threshold %f is stored as %i', (value, stored) => {
    expect(idleThresholdToStore(value)).toBe(stored);
  });
});

describe('billing defaults', () => {
  it.each([
    ['1.234,56', 1234.56],
    ['1,234.56', 1234.56],
    ['85,5', 85.5],
    ['12,345', 12345],
    ['85.', 85],
    ['85.50', 85.5],
    ['', 0],
    [' 85 ', 85],
    ['150000', null],
    ['100000', 100000],
    ['1.2.3', null],
    ['85.555', null],
  ])('rate %s is %s', (text, value) => {
    expect(parseRate(text)).toBe(value);
  });

  it('keeps only digits and separators, ten at most', () => {
    expect(sanitizeRateInput('$ 1,234.56abc')).toBe('1,234.56');
    expect(sanitizeRateInput('12345678901234')).toBe('1234567890');
  });

  it('puts a stored unusual currency first, upper-cased', () => {
    const choices = currencyChoices('isk');
    expect(choices[0]).toBe('ISK');
    expect(choices).toHaveLength(20);
    expect(currencyChoices('eur')).toHaveLength(19);
  });

  it('shortens ids for diagnostics', () => {
    expect(shortId('0123456789abcdef')).toBe('01234567...cdef');
    expect(shortId(null)).toBe('Not linked');
  });
});

describe('app rules', () => {
  it.each([
    ['Slack', 'slack'],
    ['slack.app', 'slack'],
    ['  Code.EXE ', 'code'],
  ])('%s keys as %s', (name, key) => {
    expect(appNameKey(name)).toBe(key);
  });

  it('shows paths and names picked from files', () => {
    expect(rulePathLabel('/Applications/Tools/Foo.app')).toBe('Tools › Foo.app');
    expect(rulePathLabel('/usr/bin/gedit')).toBe('bin › gedit');
    expect(rulePathLabel(null)).toBe('Matches the app by name');
    expect(nameFromPath('/opt/Tools/Foo.app')).toBe('Foo');
    expect(ruleName('  ', '/usr/bin/gedit')).toBe('gedit');
    expect(ruleName('  ', null)).toBeNull();
  });
});

describe('small rules', () => {
  it('offers a stored off-grid quiet hour first', () => {
    const choices = quietHourChoices('22:10', '24h');
    expect(choices).toHaveLength(97);
    expect(choices[0]).toEqual({ value: '22:10', label: '22:10' });
    expect(quietHourChoices('22:00', '12h')).toHaveLength(96);
  });

  it.each([
    ['Ctrl+Alt+Shift+L starts or stops tracking from anywhere.', ['Ctrl', 'Alt', 'Shift', 'L']],
    ['⌥⇧⌘L starts or stops tracking from anywhere.', ['⌥', '⇧', '⌘', 'L']],
    ['Shortcut unavailable', ['Ctrl', 'Alt', 'Shift', 'L']],
    ['L starts or stops tracking from anywhere.', ['Ctrl', 'Alt', 'Shift', 'L']],
  ])('shortcut hint %s', (hint, keys) => {
    expect(shortcutKeys(hint, 'linux')).toEqual(keys);
  });

  it('flips developer tools on the fifth quick click only', () => {
    const run = (gaps: number[]) => {
      let state = { count: 0, at: 0 };
      let flips = 0;
      let now = 10_000;
      for (const gap of [0, ...gaps]) {
        now += gap;
        const next = countDevClick(state, now);
        state = next.state;
        if (next.flip) flips += 1;
      }
      return flips;
    };
    expect(run([1400, 1400, 1400, 1400])).toBe(1);
    expect(run([1400, 1600, 1400, 1400])).toBe(0);
  });

  it('labels time zones', () => {
    expect(timeZoneLabel('America/New_York')).toBe('America / New York');
    expect(timeZoneLabel('')).toBe('Local time');
  });
});
