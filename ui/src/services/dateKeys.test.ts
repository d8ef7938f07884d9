// @vitest-environment node
import { describe, expect, it } from 'vitest';
import * as d from './dateKeys';

// The test run pins TZ=Europe/London (vite.config.ts); 2025-03-30 is its spring-forward day
// and 2025-10-26 its fall-back day.
describe('time zone pin', () => {
  it('runs in Europe/London', () => {
    expect(new Date(2025, 6, 1).getTimezoneOffset()).toBe(-60);
    expect(new Date(2025, 0, 1).getTimezoneOffset()).toBe(0);
  });
});

describe('clock texts', () => {
  it.each([
    [540, 690, '12h', '9:00–11:30 AM'],
    [660, 780, '12h', '11:00 AM–1:00 PM'],
    [540, 1050, '24h', '09:00–17:30'],
    [1320, 1440, '12h', '10:00 PM–12:00 AM'],
    [0, 30, 'anything', '12:00–12:30 AM'],
    [719.9999999, 720, '12h', '12:00–12:00 PM'],
    [-15, 60, '12h', '12:00–1:00 AM'],
  ])('formatMinutesRange(%s, %s, %s) = %s', (start, end, format, expected) => {
    expect(d.formatMinutesRange(start, end, format)).toBe(expected);
  });

  it.each([
    [1440, '12h', '12:00 AM'],
    [545, '12h', '9:05 AM'],
    [545, '24h', '09:05'],
    [12 * 60, '12h', '12:00 PM'],
    [23 * 60 + 59, '24h', '23:59'],
  ])('formatClockMinutes(%s, %s) = %s', (minutes, format, expected) => {
    expect(d.formatClockMinutes(minutes, format)).toBe(expected);
  });

  it.each([
    [0, '12h', '12a'],
    [24, '24h', '24'],
    [9, '24h', '09'],
    [12, '12h', '12p'],
    [13.4, '12h', '1p'],
    [23.6, '12h', '12a'],
  ])('formatHourTick(%s, %s) = %s', (hour, format, expected) => {
    expect(d.formatHourTick(hour, format)).toBe(expected);
  });

  it.each([
    [24, '24h', '24:00'],
    [7, '24h', '07:00'],
    [0, '12h', '12 AM'],
    [15, '12h', '3 PM'],
  ])('formatHourLabel(%s, %s) = %s', (hour, format, expected) => {
    expect(d.formatHourLabel(hour, format)).toBe(expected);
  });

  it('formats hour ranges, clock texts and their ranges', () => {
    expect(d.formatHourRange(9, 17, '12h')).toBe('9:00 AM–5:00 PM');
    expect(d.formatHourRange(9, 24, '24h')).toBe('09:00–24:00');
    expect(d.formatClockText('9:05', '12h')).toBe('9:05 AM');
    expect(d.formatClockText('17:30', '24h')).toBe('17:30');
    expect(d.formatClockText('noon', '12h')).toBe('noon');
    expect(d.formatClockText('17:3', '12h')).toBe('17:3');
    expect(d.formatClockTextRange('09:00', '11:30', '12h')).toBe('9:00–11:30 AM');
    expect(d.formatClockTextRange('09:00', '11:30', '24h')).toBe('09:00–11:30');
    expect(d.parseHHMM('7')).toBe(420);
    expect(d.parseHHMM(':30')).toBe(30);
    expect(d.normalizeTimeFormat('24H')).toBe('12h');
  });

  it.each([
    ['Worked 09:00 – 17:30', 'Worked 9:00 AM–5:30 PM'],
    ['12:30:45', '12:30:45'],
    ['1:2:30', '1:2:30'],
    ['v10:30', 'v10:30 AM'],
    ['from 13:00 to 14:15', 'from 1:00 PM to 2:15 PM'],
    ['09:00–11:30', '9:00–11:30 AM'],
    ['09:00  –  11:30', '9:00 AM  –  11:30 AM'],
    ['', ''],
  ])('reformatTimesInText(%j)', (input, expected) => {
    expect(d.reformatTimesInText(input, '12h')).toBe(expected);
    expect(d.reformatTimesInText(input, '24h')).toBe(input);
  });
});

describe('date keys across daylight-saving changes', () => {
  it.each([
    ['2025-03-29', 1, '2025-03-30'],
    ['2025-03-30', 1, '2025-03-31'],
    ['2025-03-31', -1, '2025-03-30'],
    ['2025-10-25', 2, '2025-10-27'],
    ['2024-12-31', 1, '2025-01-01'],
    ['2024-02-28', 1, '2024-02-29'],
  ])('addDaysToKey(%s, %d) = %s', (key, n, expected) => {
    expect(d.addDaysToKey(key, n)).toBe(expected);
  });

  it('keeps day lists and midnights in whole local days', () => {
    expect(d.dateKeysBetween('2025-03-29', '2025-04-01')).toEqual(['2025-03-29', '2025-03-30', '2025-03-31', '2025-04-01']);
    expect(d.dateKeysBetween('2025-10-26', '2025-10-26')).toEqual(['2025-10-26']);
    expect(d.dateKeysBetween('2025-10-27', '2025-10-20')).toEqual(['2025-10-27']);
    expect(d.dateKeyList('2025-10-25', '2025-10-27')).toEqual(['2025-10-25', '2025-10-26', '2025-10-27']);
    expect(d.dateKeyList('2025-10-27', '2025-10-25')).toEqual([]);
    // The spring-forward day is 23 hours long, the fall-back day 25.
    expect(d.dateKeyStartMs('2025-03-31') - d.dateKeyStartMs('2025-03-30')).toBe(23 * 3_600_000);
    expect(d.dateKeyStartMs('2025-10-27') - d.dateKeyStartMs('2025-10-26')).toBe(25 * 3_600_000);
    expect(d.minutesSinceDayStart(d.dateKeyStartMs('2025-03-30') + 90_000, '2025-03-30')).toBe(1.5);
    expect(d.toDateKey(d.dateKeyToDate('2025-03-30'))).toBe('2025-03-30');
    expect(d.dateKeyNoon('2025-03-30').getHours()).toBe(12);
    expect(d.formatHHMM(new Date(2025, 2, 30, 3, 5))).toBe('03:05');
    expect(d.formatTimeOfDay(new Date(2025, 2, 30, 15, 5).getTime(), '12h')).toBe('3:05 PM');
    expect(d.formatDateKey(new Date(2025, 9, 26, 23, 59).getTime())).toBe('2025-10-26');
  });

  it.each([
    ['2025-03-24', 0],
    ['2025-03-30', 6],
    ['2025-10-26', 6],
    ['2025-10-29', 2],
  ])('weekdayIndexMondayFirst(%s) = %d', (key, expected) => {
    expect(d.weekdayIndexMondayFirst(key)).toBe(expected);
  });
});

describe('ranges', () => {
  const sunday = new Date(2025, 2, 30, 10, 0); // spring-forward Sunday
  it.each([
    ['week', '2025-03-24', '2025-03-30', 'This Week', 'week'],
    ['anything', '2025-03-24', '2025-03-30', 'This Week', 'week'],
    ['month', '2025-03-01', '2025-03-30', 'This Month', 'month'],
    ['year', '2025-01-01', '2025-03-30', 'This Year', 'year'],
  ])('%s', (preset, startKey, endKey, label, shortLabel) => {
    expect(d.resolveDateRange(preset, undefined, undefined, sunday)).toEqual({ startKey, endKey, label, shortLabel });
  });

  it('orders a custom range and falls back to the week without both keys', () => {
    expect(d.resolveDateRange('custom', '2025-04-10', '2025-04-01', sunday)).toEqual({
      startKey: '2025-04-01', endKey: '2025-04-10', label: '2025-04-01 to 2025-04-10', shortLabel: 'Custom',
    });
    expect(d.resolveDateRange('custom', '2025-04-10', undefined, sunday).shortLabel).toBe('week');
  });

  it('gives the range of the same length just before', () => {
    const week = d.resolveDateRange('week', undefined, undefined, sunday);
    expect(d.previousDateRange(week)).toEqual({ startKey: '2025-03-17', endKey: '2025-03-23', label: 'Previous range', shortLabel: 'previous' });
    expect(d.previousDateRange({ startKey: '2025-03-31', endKey: '2025-03-31', label: '', shortLabel: '' }).startKey).toBe('2025-03-30');
  });
});
