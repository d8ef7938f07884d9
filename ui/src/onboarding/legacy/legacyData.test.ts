import { describe, expect, it } from 'vitest';
import { filledNames, initialLegacyData, LEGACY_QUESTION_KEYS, rebuildLegacyData, type LegacyOnboardingData } from './legacyData';

const rebuilt = (key: string, value: unknown) => rebuildLegacyData([{ question_key: key, response_value: value }]);

describe('rebuilding the legacy answers', () => {
  it('has 17 fields, each under its own key, all empty at first', () => {
    expect(Object.keys(LEGACY_QUESTION_KEYS)).toEqual(Object.keys(initialLegacyData()));
    expect(new Set(Object.values(LEGACY_QUESTION_KEYS)).size).toBe(17);
    expect(initialLegacyData().projects).toEqual([]);
  });

  const cases: Array<[string, string, unknown, Partial<LegacyOnboardingData>]> = [
    ['a profile with a non-text member', 'profile-2-1', { name: 'Ana', dateOfBirth: 19900101, location: 'Oslo' },
      { personalProfile: { name: 'Ana', dateOfBirth: '', occupation: '', experience: '', location: 'Oslo', referral: '' } }],
    ['a profile that is a list', 'profile-2-1', [{ name: 'Ana' }], { personalProfile: null }],
    ['an account type', 'account-type-2-1a', 'team', { accountType: 'team' }],
    ['an unknown account type', 'account-type-2-1a', 'family', { accountType: null }],
    ['a team without a text name', 'team-setup-2-1b', { teamName: 3 }, { teamSetup: null }],
    ['a team', 'team-setup-2-1b', { teamName: ' Studio ', extra: 1 }, { teamSetup: { teamName: ' Studio ' } }],
    ['tracking experience', 'tracking-exp-2-2', 'clockify', { timeTrackingExperience: 'clockify' }],
    ['work hours as text', 'work-hours-3-1', '8', { dailyWorkHours: null }],
    ['meeting time', 'meeting-time-3-2', 2.5, { meetingTime: 2.5 }],
    ['energy peaks with a number among them', 'energy-peaks-3-3', ['morning', 3], { energyPeaks: null }],
    ['work description', 'work-desc-4-1', 'Design', { workDescription: 'Design' }],
    ['a struggle that is one text', 'struggle-4-2', 'overwork', { biggestStruggle: ['overwork'] }],
    ['struggles as a list', 'struggle-4-2', ['overwork', 'switching'], { biggestStruggle: ['overwork', 'switching'] }],
    ['distraction', 'distraction-4-3', 'often', { distractionFrequency: 'often' }],
    ['work location', 'work-location-4-4', 'home', { workLocation: 'home' }],
    ['motivators', 'motivators-5-1', ['time'], { workMotivators: ['time'] }],
    ['completion rate', 'completion-5-2', '80%', { taskCompletionRate: '80%' }],
    ['salary with a number amount', 'salary-6-1', { type: 'yearly', amount: 50000 }, { salaryInfo: { type: 'yearly' } }],
    ['salary', 'salary-6-1', { type: 'hourly', amount: '40' }, { salaryInfo: { type: 'hourly', amount: '40' } }],
    ['salary without a type', 'salary-6-1', { amount: '40' }, { salaryInfo: null }],
    ['projects: nameless dropped, colour and billing filled', 'project-11-2',
      [{ color: '#111111' }, { name: 'Client', billingMethod: 'weekly', rate: '5' }, 'x', { name: ' ', color: '#fff' }, { name: 'Fixed', billingMethod: 'fixed', rate: 900 }],
      { projects: [{ name: 'Client', color: '#D9A566', billingMethod: 'none' }, { name: 'Fixed', color: '#D9A566', billingMethod: 'fixed', rate: 900 }] }],
    ['projects not a list', 'project-11-2', { name: 'x' }, { projects: [] }],
    ['a schedule without a goal', 'schedule-11-3', { selectedDays: ['monday'], startTime: '9:00 AM' },
      { workSchedule: { selectedDays: ['monday'], startTime: '9:00 AM', endTime: '', dailyGoal: 8 } }],
    ['a schedule whose days are not text', 'schedule-11-3', { selectedDays: [1] }, { workSchedule: null }],
    ['permissions from truthy members', 'permissions-11-5', { monitorApplications: 1, detectIdleTime: '', readWindowTitles: 'yes' },
      { permissions: { monitorApplications: true, detectIdleTime: false, readWindowTitles: true, launchAtStartup: false } }],
    ['a hosted restore\'s own keys', 'personalProfile', { name: 'Ana' }, { personalProfile: null }],
    ['the journey snapshot key', 'v4', { version: 4 }, { personalProfile: null, projects: [] }],
  ];
  it.each(cases)('%s', (_name, key, value, expected) => {
    expect(rebuilt(key, value)).toMatchObject(expected);
  });

  it('a later fitting answer replaces an earlier one; a later misfit leaves it', () => {
    const data = rebuildLegacyData([
      { question_key: 'tracking-exp-2-2', response_value: 'clockify' },
      { question_key: 'tracking-exp-2-2', response_value: 'harvest' },
      { question_key: 'account-type-2-1a', response_value: 'solo' },
      { question_key: 'account-type-2-1a', response_value: 'nobody' },
    ]);
    expect(data).toMatchObject({ timeTrackingExperience: 'harvest', accountType: 'solo' });
  });

  it('never throws on junk', () => {
    expect(rebuildLegacyData(null as never)).toEqual(initialLegacyData());
    expect(rebuildLegacyData([null as never, { question_key: 'profile-2-1' } as never])).toEqual(initialLegacyData());
  });
});

describe('filledNames', () => {
  it.each<[unknown, string | undefined, string]>([
    [{ name: 'Ana', dateOfBirth: '1990', occupation: '' }, undefined, 'name, dateOfBirth'],
    ['solo', 'accountType', 'accountType'],
    [[], 'workMotivators', '(none)'],
    [{ ...initialLegacyData(), personalProfile: { name: 'Ana' } }, undefined, 'personalProfile'],
  ])('%j', (value, field, expected) => {
    expect(filledNames(value, field)).toBe(expected);
  });
});
