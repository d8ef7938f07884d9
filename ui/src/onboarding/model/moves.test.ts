import { describe, expect, it } from 'vitest';
import { CONSENT_POLICY_VERSION } from '../../services/onboarding/consent';
import { defaultAnswers, type JourneyAnswers } from './answers';
import { backStep, continueStep, enterStep, firstMissingStep, jumpStep, leaveStep, resumeStep } from './moves';
import type { StepId } from './steps';
import { RECAP_PRACTICE_MESSAGE, validateStep } from './validation';

const base = defaultAnswers('Ada', 'USD');
/** Everything a journey needs answered up to the recap. */
const complete: JourneyAnswers = {
  ...base,
  source: 'friend',
  intents: ['time'],
  role: 'Design',
  style: 'Employee',
  tracker: 'nothing',
  privacy: 'private',
  consent: true,
  practiceSeconds: 15,
  lesson: { ...base.lesson, lit: true },
};
const with_ = (patch: Partial<JourneyAnswers>): JourneyAnswers => ({ ...complete, ...patch });

describe('validateStep', () => {
  it.each<[StepId, Partial<JourneyAnswers>, string | null]>([
    ['name', { firstName: ' ' }, 'Enter your first name.'],
    ['source', { source: '' }, 'Choose where you heard about Zendaro.'],
    ['help', { intents: [] }, 'Choose at least one thing you would like help with.'],
    ['work', { style: '' }, 'Choose your role and how you work.'],
    ['tracker', { tracker: '' }, 'Choose your current tool, or Nothing yet.'],
    ['tracker', { tracker: 'nothing' }, null],
    ['privacy', { consent: false }, 'Choose your privacy preference and accept the collection notice.'],
    ['privacy', { privacy: '' }, 'Choose your privacy preference and accept the collection notice.'],
    ['privacy', { consentVersion: '2025-01-01-v3' }, 'Choose your privacy preference and accept the collection notice.'],
    ['privacy', {}, null],
    ['schedule', { start: '09:00', end: '09:00' }, 'Choose working days and an end time after the start.'],
    ['schedule', { days: [] }, 'Choose working days and an end time after the start.'],
    ['schedule', { start: '9:00' }, 'Choose working days and an end time after the start.'],
    ['workspace', { workspaceName: '  ' }, 'Give your workspace a name.'],
    ['recap', { practiceSeconds: 0, lesson: { ...base.lesson, lit: false } }, RECAP_PRACTICE_MESSAGE],
    ['shortcut', {}, 'Try the full shortcut to confirm it, or choose Skip for now.'],
    ['frustrations', {}, null],
  ])('%s with %j', (step, patch, expected) => {
    expect(validateStep(step, with_(patch))).toBe(expected);
  });

  it('the recap message names the 15-second practice', () => {
    expect(RECAP_PRACTICE_MESSAGE).toBe('Do the 15-second practice first. This step shows your own time.');
  });

  it.each<[string, Partial<JourneyAnswers>, string | null]>([
    ['an empty name comes first', { project: ' ', billing: 'fixed', rate: '' }, 'Give your project a name.'],
    ['fixed without a price', { billing: 'fixed', rate: '0' }, 'Add the project’s price, or choose another billing method.'],
    ['hourly without a rate', { billing: 'hourly', rate: '' }, 'Add your hourly rate, or choose another billing method.'],
    ['a freelancer with billing left empty is hourly', { style: 'Freelancer', rate: '' }, 'Add your hourly rate, or choose another billing method.'],
    ['a freelancer with a rate', { style: 'Freelancer', rate: '45' }, null],
    ['non-billable needs no rate', { billing: 'none' }, null],
  ])('project: %s', (_name, patch, expected) => {
    expect(validateStep('project', with_(patch))).toBe(expected);
  });
});

describe('moves', () => {
  it('continue refuses with the message and saves no move', () => {
    expect(continueStep('source', with_({ source: '' }), 'linux')).toEqual({
      ok: false, error: 'Choose where you heard about Zendaro.', fix: null,
    });
  });

  it('the recap without the practice gives its message with the fix timer', () => {
    const answers = with_({ practiceSeconds: 0, lesson: { ...base.lesson, lit: false } });
    expect(continueStep('recap', answers, 'linux')).toEqual({ ok: false, error: RECAP_PRACTICE_MESSAGE, fix: 'timer' });
    expect(continueStep('recap', answers, 'linux', true)).toMatchObject({ ok: false, fix: 'timer' });
  });

  it('skip passes an optional step, continue on frustrations has no rule', () => {
    expect(continueStep('shortcut', complete, 'linux', true)).toMatchObject({ ok: true, next: 'recap' });
    expect(continueStep('shortcut', complete, 'linux')).toMatchObject({ ok: false });
    expect(continueStep('frustrations', complete, 'linux')).toMatchObject({ ok: true, next: 'privacy' });
  });

  it('"planning" inserts the planner; dropped while on it, continue goes to frustrations', () => {
    const planning = with_({ intents: ['time', 'planning'] });
    expect(continueStep('tracker', planning, 'linux')).toMatchObject({ ok: true, next: 'planner' });
    expect(continueStep('planner', with_({ intents: ['time'] }), 'linux', true)).toMatchObject({ ok: true, next: 'frustrations' });
    expect(continueStep('planner', with_({ intents: ['time'] }), 'linux')).toMatchObject({ ok: true, next: 'frustrations' });
  });

  it('the platform decides what follows the project', () => {
    expect(continueStep('project', complete, 'linux')).toMatchObject({ ok: true, next: 'timer' });
    expect(continueStep('project', complete, 'macos')).toMatchObject({ ok: true, next: 'mac' });
  });

  it('leaving workspace and project fills in their type and billing', () => {
    expect(continueStep('workspace', with_({ workspaceName: 'Studio' }), 'linux')).toMatchObject({
      answers: { workspaceType: 'personal' },
    });
    expect(leaveStep('project', with_({ rate: '12' }))).toMatchObject({ billing: 'none', rate: '' });
    expect(leaveStep('project', with_({ billing: 'fixed', rate: '12' }))).toMatchObject({ billing: 'fixed', rate: '12' });
  });

  it('arriving at workspace names it only while it is blank', () => {
    const unnamed = { ...complete, firstName: '', workspaceName: ' ' };
    expect(enterStep('workspace', unnamed).workspaceName).toBe('My workspace');
    expect(enterStep('workspace', with_({ workspaceName: 'Mine' })).workspaceName).toBe('Mine');
  });

  it('a freelancer with rate 45 arrives at savings worth 45', () => {
    const left = continueStep('project', with_({ style: 'Freelancer', rate: '45' }), 'linux');
    expect(left).toMatchObject({ ok: true, answers: { billing: 'hourly', rate: '45' } });
    const recap = continueStep('recap', (left as { answers: JourneyAnswers }).answers, 'linux');
    expect(recap).toMatchObject({ ok: true, next: 'savings', answers: { worth: 45, worthSet: true } });
  });

  it.each<[string, Partial<JourneyAnswers>, number, boolean]>([
    ['JPY: the untouched 30 becomes 3000', { currency: 'JPY' }, 3000, false],
    ['JPY: a preset 5000 is kept', { currency: 'JPY', worth: 5000 }, 5000, false],
    ['a worth the person set is kept', { currency: 'JPY', worth: 7, worthSet: true }, 7, true],
    ['a rate past the ceiling is not taken', { billing: 'hourly', rate: '2000000', worth: 50 }, 50, false],
  ])('%s', (_name, patch, worth, worthSet) => {
    expect(enterStep('savings', with_(patch))).toMatchObject({ worth, worthSet });
  });

  it('continuing from the last step ends the journey', () => {
    expect(continueStep('savings', complete, 'linux')).toMatchObject({ ok: true, next: null });
  });

  it('back goes to the previous shown step, none from the first; a hidden step goes to the one before it', () => {
    expect(backStep('timer', complete, 'linux').back).toBe('project');
    expect(backStep('timer', complete, 'macos').back).toBe('mac');
    expect(backStep('source', complete, 'linux').back).toBeNull();
    expect(backStep('planner', complete, 'linux').back).toBe('tracker');
    expect(backStep('project', with_({ workspaceName: '' }), 'linux')).toMatchObject({ back: 'workspace', answers: { workspaceName: 'Ada’s workspace' } });
  });

  it('jump moves only to a shown step', () => {
    expect(jumpStep('recap', 'timer', complete, 'linux').step).toBe('timer');
    expect(jumpStep('recap', 'mac', complete, 'linux')).toEqual({ step: 'recap', answers: complete });
  });

  it('moves leave their input as it was', () => {
    const answers = with_({ style: 'Freelancer', rate: '45', workspaceName: '' });
    const copy = structuredClone(answers);
    continueStep('project', answers, 'linux');
    backStep('project', answers, 'linux');
    enterStep('savings', answers);
    expect(answers).toEqual(copy);
  });
});

describe('firstMissingStep and resumeStep', () => {
  it('finds the first shown required step that is incomplete', () => {
    expect(firstMissingStep(complete, 'linux')).toBeNull();
    expect(firstMissingStep(with_({ privacy: '' }), 'linux')).toBe('privacy');
    expect(firstMissingStep(with_({ askName: true, firstName: '' }), 'linux')).toBe('name');
    expect(firstMissingStep(with_({ lesson: { ...base.lesson }, practiceSeconds: 0 }), 'linux')).toBe('recap');
  });

  it.each<[string, StepId, Partial<JourneyAnswers>, 'linux' | 'macos', StepId]>([
    ['a shown step is kept', 'widget', {}, 'linux', 'widget'],
    ['a hidden mac step resumes at the next shown one', 'mac', {}, 'linux', 'timer'],
    ['a hidden planner resumes at frustrations', 'planner', {}, 'linux', 'frustrations'],
    ['an earlier missing step comes first', 'project', { privacy: '' }, 'linux', 'privacy'],
    ['a later missing step does not', 'project', { lesson: { ...base.lesson }, practiceSeconds: 0 }, 'linux', 'project'],
    ['an older consent version', 'savings', { consent: false, consentVersion: CONSENT_POLICY_VERSION }, 'macos', 'privacy'],
  ])('%s', (_name, saved, patch, platform, expected) => {
    expect(resumeStep(saved, with_(patch), platform)).toBe(expected);
  });
});
