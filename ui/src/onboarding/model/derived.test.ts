import { describe, expect, it } from 'vitest';
import { defaultAnswers, type JourneyAnswers } from './answers';
import { currencyForLocale, currencyForRegion } from './currency';
import {
  dailyGoalHours,
  defaultBilling,
  defaultWorkspaceName,
  effectiveBilling,
  monthlyGoalHours,
  parseRate,
  telemetryFlagsFor,
  weeklyGoalHours,
  workScheduleFrom,
} from './derived';
import { defaultWorthFor, worthPresetsFor } from './choices';

const base = defaultAnswers('Ada', 'USD');
const with_ = (patch: Partial<JourneyAnswers>): JourneyAnswers => ({ ...base, ...patch });

describe('goals from the schedule', () => {
  it.each<[string, string, string, number, number, number]>([
    ['09:00–17:00, five days', '09:00', '17:00', 8, 40, 160],
    ['09:00–09:00 counts one hour', '09:00', '09:00', 1, 5, 20],
    ['23:30–23:00 ends at midnight', '23:30', '23:00', 0.5, 3, 12],
    ['unreadable times are 09:00–17:00', '9', 'late', 8, 40, 160],
    ['08:10–16:55 rounds to the half hour', '08:10', '16:55', 9, 45, 180],
  ])('%s', (_name, start, end, daily, weekly, monthly) => {
    const answers = with_({ start, end });
    expect(dailyGoalHours(answers)).toBe(daily);
    expect(weeklyGoalHours(answers)).toBe(weekly);
    expect(monthlyGoalHours(answers)).toBe(monthly);
  });

  it('the work schedule has all seven days', () => {
    const schedule = workScheduleFrom(with_({ days: ['monday', 'saturday'], start: '08:00', end: '12:00' }));
    expect(Object.keys(schedule)).toEqual(['monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday', 'sunday']);
    expect(schedule.monday).toEqual({ enabled: true, start: '08:00', end: '12:00' });
    expect(schedule.saturday.enabled).toBe(true);
    expect(schedule.tuesday).toEqual({ enabled: false, start: null, end: null });
  });
});

describe('billing and rate', () => {
  it.each<[string, Partial<JourneyAnswers>, string]>([
    ['nothing billable', {}, 'none'],
    ['a billing intent', { intents: ['billing'] }, 'hourly'],
    ['a freelancer', { style: 'Freelancer' }, 'hourly'],
    ['an agency owner', { style: 'Agency / studio owner' }, 'hourly'],
    ['proving billable hours', { frustrations: ['billing'] }, 'hourly'],
  ])('default billing with %s is %s', (_name, patch, expected) => {
    expect(defaultBilling(with_(patch))).toBe(expected);
  });

  it('a chosen billing wins over the default', () => {
    expect(effectiveBilling(with_({ style: 'Freelancer', billing: 'fixed' }))).toBe('fixed');
    expect(effectiveBilling(with_({ style: 'Freelancer' }))).toBe('hourly');
  });

  it.each<[string, number | null]>([['', null], [' 45 ', 45], ['12.5', 12.5], ['abc', null], ['Infinity', null], ['-3', -3]])(
    'parseRate(%j) is %s',
    (rate, expected) => {
      expect(parseRate({ rate })).toBe(expected);
    },
  );
});

describe('other derived values', () => {
  it('default workspace name', () => {
    expect(defaultWorkspaceName({ firstName: ' Ada ' })).toBe('Ada’s workspace');
    expect(defaultWorkspaceName({ firstName: '' })).toBe('My workspace');
  });

  it('telemetry flags of the privacy choices', () => {
    expect(telemetryFlagsFor('private')).toEqual({ anonymous_usage: false, crash_reporting: false });
    expect(telemetryFlagsFor('improve')).toEqual({ anonymous_usage: true, crash_reporting: true });
    expect(telemetryFlagsFor('')).toBeNull();
  });

  it('worth presets by currency, the default being the second', () => {
    expect(worthPresetsFor('JPY')).toEqual([2000, 3000, 5000, 8000, 12000]);
    expect(defaultWorthFor('JPY')).toBe(3000);
    expect(defaultWorthFor('GBP')).toBe(30);
    expect(defaultWorthFor('toString')).toBe(30);
  });

  it.each<[unknown, string]>([
    ['en-GB', 'GBP'], ['de', 'EUR'], ['ja', 'JPY'], ['en', 'USD'], ['pt-BR', 'BRL'], ['fr-CH', 'CHF'],
    ['', 'USD'], ['xx-??', 'USD'], [undefined, 'USD'], [42, 'USD'], ['zz', 'USD'],
  ])('currencyForLocale(%j) is %s', (tag, expected) => {
    expect(currencyForLocale(tag)).toBe(expected);
  });

  it('a region outside the table is USD', () => {
    expect(currencyForRegion('AQ')).toBe('USD');
    expect(currencyForRegion('xk')).toBe('EUR');
  });
});
