import { describe, expect, it, vi } from 'vitest';
import { defaultAnswers, type JourneyAnswers } from '../model/answers';
import type { StepId } from '../model/steps';
import { applyLegacyAnswers, legacyAnswersFor, legacyClock, legacyToJourneyAnswers } from './journeyLegacy';
import { initialLegacyData, type LegacyOnboardingData } from './legacyData';
import type { LegacyUpdates } from './legacyStore';

const answers: JourneyAnswers = {
  ...defaultAnswers('Ana', 'EUR'),
  firstName: ' Ana ', source: 'friend', role: 'Design', style: 'Freelancer', intents: ['time', 'focus'],
  tracker: 'clockify', frustrations: ['overwork'], days: ['friday', 'monday', 'monday'], start: '08:00', end: '16:30',
  workspaceName: '  Studio Ana ',
};

describe('legacyAnswersFor', () => {
  const profile = { name: 'Old', dateOfBirth: '1990-04-02', occupation: 'x', experience: 'y', location: 'Porto', referral: 'z' };
  const personal = { name: 'Ana', dateOfBirth: '1990-04-02', occupation: 'Design', experience: 'Freelancer', location: 'Porto', referral: 'friend' };
  it.each<[StepId, unknown]>([
    ['name', [{ key: 'profile-2-1', value: personal }]],
    ['source', [{ key: 'profile-2-1', value: personal }]],
    ['work', [{ key: 'profile-2-1', value: personal }]],
    ['help', [{ key: 'motivators-5-1', value: ['time', 'focus'] }]],
    ['tracker', [{ key: 'tracking-exp-2-2', value: 'clockify' }]],
    ['frustrations', [{ key: 'struggle-4-2', value: ['overwork'] }]],
    ['privacy', [{ key: 'permissions-11-5', value: { monitorApplications: true, detectIdleTime: true, readWindowTitles: true, launchAtStartup: true } }]],
    ['schedule', [{ key: 'schedule-11-3', value: { selectedDays: ['monday', 'friday'], startTime: '08:00', endTime: '16:30', dailyGoal: 8.5 } }]],
    ['workspace', [{ key: 'account-type-2-1a', value: 'solo' }, { key: 'team-setup-2-1b', value: { teamName: 'Studio Ana' } }]],
    ['project', []],
    ['recap', []],
  ])('%s', (step, expected) => {
    expect(legacyAnswersFor(step, answers, profile)).toEqual(expected);
  });

  it('without a legacy profile the date of birth and location are empty', () => {
    expect(legacyAnswersFor('work', answers, null)[0].value).toMatchObject({ dateOfBirth: '', location: '' });
  });
});

describe('applyLegacyAnswers', () => {
  it('checks the owner before each update and once at the end', async () => {
    const order: string[] = [];
    const member = (name: string) => vi.fn(async () => void order.push(name));
    const updates = {
      updatePersonalProfile: member('profile'), updateAccountType: member('account'), updateTeamSetup: member('team'),
      updateTimeTrackingExperience: member('tracker'), updateBiggestStruggle: member('struggle'),
      updateWorkMotivators: member('motivators'), updateWorkSchedule: member('schedule'), updatePermissions: member('permissions'),
    } satisfies LegacyUpdates;
    await applyLegacyAnswers(legacyAnswersFor('workspace', answers, null), updates, () => order.push('owner'));
    expect(order).toEqual(['owner', 'account', 'owner', 'team', 'owner']);
    expect(updates.updateTeamSetup).toHaveBeenCalledWith({ teamName: 'Studio Ana' });
  });

  it('stops at a failed owner check', async () => {
    const updatePermissions = vi.fn(async () => undefined);
    const refused = () => {
      throw new Error('Your account changed. Reopen setup to continue safely.');
    };
    await expect(applyLegacyAnswers(legacyAnswersFor('privacy', answers, null), { updatePermissions } as unknown as LegacyUpdates, refused)).rejects.toThrow('account changed');
    expect(updatePermissions).not.toHaveBeenCalled();
  });
});

describe('legacyToJourneyAnswers', () => {
  it('converts a full legacy record', () => {
    const legacy: LegacyOnboardingData = {
      ...initialLegacyData(),
      personalProfile: { name: 'Ana', dateOfBirth: '', occupation: 'Writing & Content', experience: 'as a freelancer', location: '', referral: 'Social' },
      accountType: 'organization',
      teamSetup: { teamName: ' Ana & Co ' },
      timeTrackingExperience: 'Messy',
      workMotivators: ['balance', 'billing', 'unknown'],
      biggestStruggle: ['estimates', 'overwork', 'procrastination'],
      workSchedule: { selectedDays: ['Mon', 'tuesday'], startTime: '9:30 PM', endTime: '11:45 pm', dailyGoal: 2 },
      projects: [{ name: ' ', color: '#000000', billingMethod: 'none' }, { name: 'Client', color: '#4C93FF', billingMethod: 'hourly', rate: 55 }],
    };
    expect(legacyToJourneyAnswers(legacy, { firstName: 'Ana', currency: 'EUR', platform: 'linux' })).toMatchObject({
      firstName: 'Ana', source: 'other', channel: 'Social media', role: 'Writing / content', style: 'Freelancer',
      tracker: 'other', reason: 'Too messy', intents: ['focus', 'billing'], frustrations: ['overwork', 'billing', 'procrastination'],
      workspaceName: ' Ana & Co ', workspaceType: 'team', days: ['monday', 'tuesday'], start: '21:30', end: '23:45',
      project: 'Client', color: '#4C93FF', billing: 'hourly', rate: '55', currency: 'EUR',
    });
  });

  it.each<[string, Partial<LegacyOnboardingData>, Partial<JourneyAnswers>]>([
    ['an empty record: the workspace is named on arriving there', {}, { source: '', role: '', workspaceName: '', project: 'Personal Projects' }],
    ['referral "Search"', { personalProfile: { ...initialProfile(), referral: 'Search' } }, { source: 'google', channel: '' }],
    ['referral by label', { personalProfile: { ...initialProfile(), referral: 'product hunt' } }, { source: 'producthunt' }],
    ['referral of its own', { personalProfile: { ...initialProfile(), referral: 'A podcast' } }, { source: 'other', channel: 'A podcast' }],
    ['occupation naming a style', { personalProfile: { ...initialProfile(), occupation: 'Student' } }, { role: '', style: 'Student' }],
    ['"never-tried"', { timeTrackingExperience: 'never-tried' }, { tracker: 'nothing', reason: '' }],
    ['"not-helpful"', { timeTrackingExperience: 'not-helpful' }, { tracker: 'other', reason: 'Didn’t help me improve' }],
    ['a tool word', { timeTrackingExperience: 'Toggl Track' }, { tracker: 'toggltrack' }],
    ['team "My workspace"', { teamSetup: { teamName: ' My workspace ' } }, { workspaceName: '' }],
    ['12:05 AM', { workSchedule: { selectedDays: ['monday'], startTime: '12:05 AM', endTime: '7:00', dailyGoal: 8 } }, { start: '00:00', end: '07:00' }],
    ['13:00 PM passes on and reads back as the default', { workSchedule: { selectedDays: ['monday'], startTime: '13:00 PM', endTime: '', dailyGoal: 8 } }, { start: '09:00', end: '17:00' }],
    ['a schedule without days is not taken', { workSchedule: { selectedDays: [], startTime: '07:00', endTime: '', dailyGoal: 8 } }, { start: '09:00', days: ['monday', 'tuesday', 'wednesday', 'thursday', 'friday'] }],
  ])('%s', (_name, patch, expected) => {
    expect(legacyToJourneyAnswers({ ...initialLegacyData(), ...patch }, { firstName: 'Ana', currency: 'USD' })).toMatchObject(expected);
  });

  it.each<[unknown, unknown]>([
    ['9:30 PM', '21:30'], ['12:05 AM', '00:05'], ['12:00 pm', '12:00'], ['7:05', '07:05'], [' 08:15 ', '08:15'],
    ['13:00 PM', '13:00 PM'], ['0:30 AM', '0:30 AM'], ['24:00', '24:00'], ['9:3', '9:3'], [930, 930],
  ])('legacyClock(%j) is %j', (value, expected) => {
    expect(legacyClock(value)).toBe(expected);
  });
});

function initialProfile() {
  return { name: '', dateOfBirth: '', occupation: '', experience: '', location: '', referral: '' };
}
