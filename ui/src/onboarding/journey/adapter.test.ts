import { afterEach, describe, expect, it, vi } from 'vitest';
import { CONSENT_TEXT_HASH } from '../consent/consentTexts';
import { CONSENT_POLICY_VERSION } from '../../services/onboarding/consent';
import type { JourneySnapshot } from '../model/snapshot';
import { createJourneyAdapter } from './adapter';
import { JourneyUserError, OWNER_CHANGED_MESSAGE } from './errors';
import { FINISH_KINDS, FINISH_REQUIRED_MESSAGE } from './stepEffects';
import { answeredJourney, recordingDeps } from './testFakes';

afterEach(() => vi.restoreAllMocks());

const at = (step: JourneySnapshot['step'], patch = {}): JourneySnapshot => ({ version: 4, step, answers: answeredJourney(patch) });
const progressWith = (...responses: Array<[string, unknown]>) => ({
  current_screen: 'onboarding-v3', completed: false,
  responses: responses.map(([question_key, response_value]) => ({ question_key, response_value })),
});

describe('saving a move', () => {
  it('a continue from privacy: consent, profile switches and flags, the legacy answer, the snapshot, the progress', async () => {
    const { deps, calls } = recordingDeps();
    const adapter = createJourneyAdapter(deps);
    const snapshot = at('schedule');
    await adapter.save(snapshot, { kind: 'continue', from: 'privacy' });
    expect(calls).toEqual([
      ['savePrivacyConsent', CONSENT_POLICY_VERSION, CONSENT_TEXT_HASH],
      ['updateProfile', { app_tracking_allowed: true, screen_monitoring_allowed: true, anonymous_usage: true, crash_reporting: true }],
      ['legacy:permissions-11-5', { monitorApplications: true, detectIdleTime: true, readWindowTitles: true, launchAtStartup: true }],
      ['saveResponse', 'onboarding-v3', snapshot],
      ['saveProgress'],
    ]);
    expect(CONSENT_TEXT_HASH).toMatch(/^sha256:[0-9a-f]{64}$/);
  });

  it('a continue from privacy without the consent refuses before writing', async () => {
    const { deps, calls } = recordingDeps();
    await expect(createJourneyAdapter(deps).save(at('schedule', { consent: false }), { kind: 'continue', from: 'privacy' }))
      .rejects.toThrow('Accept the collection notice before continuing.');
    expect(calls).toEqual([]);
  });

  it('a continue from schedule writes the goals, then the daily goal, then its legacy answer', async () => {
    const { deps, names } = recordingDeps();
    await createJourneyAdapter(deps).save(at('workspace'), { kind: 'continue', from: 'schedule' });
    expect(names()).toEqual(['updateProfile', 'setDailyGoalHours', 'legacy:schedule-11-3', 'saveResponse', 'saveProgress']);
    expect(deps.setDailyGoalHours).toHaveBeenCalledWith(8);
  });

  it('a continue from project keeps the project it ensured in every later snapshot', async () => {
    const { deps } = recordingDeps();
    const adapter = createJourneyAdapter(deps);
    await adapter.save(at('timer'), { kind: 'continue', from: 'project' });
    expect(deps.ensureProject).toHaveBeenCalledWith({ name: 'Personal Projects', color: '#51D982', billingMethod: 'none', rate: null }, null);
    expect(adapter.projectId()).toBe('project-1');
    await adapter.save(at('switch'), { kind: 'skip', from: 'timer' });
    expect(deps.saveResponse).toHaveBeenLastCalledWith('onboarding-v3', expect.objectContaining({ answers: expect.objectContaining({ projectId: 'project-1' }) }));
  });

  it('an owner change after the consent save writes nothing more', async () => {
    let owner = true;
    const { deps, names } = recordingDeps({
      assertOwner: () => {
        if (!owner) throw new JourneyUserError(OWNER_CHANGED_MESSAGE);
      },
    });
    deps.savePrivacyConsent = vi.fn(async () => {
      owner = false;
    });
    await expect(createJourneyAdapter(deps).save(at('schedule'), { kind: 'continue', from: 'privacy' })).rejects.toThrow(OWNER_CHANGED_MESSAGE);
    expect(names()).toEqual([]);
  });

  it.each(['skip', 'back', 'jump', 'stay'] as const)('%s writes only the snapshot', async (kind) => {
    const { deps, names } = recordingDeps();
    await createJourneyAdapter(deps).save(at('schedule'), { kind, from: 'privacy' });
    expect(names()).toEqual(['saveResponse', 'saveProgress']);
  });

  it('records the practice', async () => {
    const { deps } = recordingDeps();
    const adapter = createJourneyAdapter(deps);
    await adapter.savePractice('entry-9', 12);
    expect(deps.saveResponse).toHaveBeenCalledWith('onboarding-v3:practice', { entryId: 'entry-9', seconds: 12 });
    expect(adapter.practice()).toEqual({ ownedEntry: 'entry-9', seconds: 12 });
  });
});

describe('finishing', () => {
  it('runs the nine kinds in order and hands the summary on', async () => {
    const { deps, names } = recordingDeps();
    const adapter = createJourneyAdapter(deps);
    await adapter.finish(answeredJourney({ askName: true }), 'savings');
    expect(FINISH_KINDS).toHaveLength(9);
    expect(names()).toEqual([
      'stopPractice', 'ensureProject', 'savePrivacyConsent', 'updateProfile', 'saveResponse', 'saveProgress',
      'markProfileComplete', 'markProgressComplete', 'setDailyGoalHours', 'onComplete',
    ]);
    expect(deps.updateProfile).toHaveBeenCalledWith(expect.objectContaining({
      display_name: 'Ana', launch_on_startup: true, currency: 'EUR', app_tracking_allowed: true, daily_goal_hours: 8,
    }));
    expect(deps.onComplete).toHaveBeenCalledWith({
      accountType: 'solo', displayName: 'Ana', answers: expect.objectContaining({ projectId: 'project-1' }),
    });
  });

  it('keeps a display name of the person\'s own and writes none', async () => {
    const { deps } = recordingDeps({ account: () => ({ givenName: 'Ana', fullName: null, displayName: 'Ana Lima', email: 'ana@x.io' }) });
    await createJourneyAdapter(deps).finish(answeredJourney({ askName: false }), 'savings');
    expect(deps.updateProfile).toHaveBeenCalledWith(expect.not.objectContaining({ display_name: expect.anything() }));
    expect(deps.onComplete).toHaveBeenCalledWith(expect.objectContaining({ displayName: 'Ana Lima' }));
  });

  it('replaces a display name that only repeats the e-mail', async () => {
    const { deps } = recordingDeps({ account: () => ({ givenName: null, fullName: null, displayName: 'ana', email: 'ana@x.io' }) });
    await createJourneyAdapter(deps).finish(answeredJourney({ firstName: 'Anabel', askName: false }), 'savings');
    expect(deps.updateProfile).toHaveBeenCalledWith(expect.objectContaining({ display_name: 'Anabel' }));
  });

  it.each([
    ['an older consent version', { consentVersion: '2025-01-01-v3' }],
    ['no consent', { consent: false }],
    ['no practice', { practiceSeconds: 0, lesson: { reveal: 0, lit: false, widget: 0, shortcutDone: false } }],
  ])('refuses with %s before writing anything', async (_name, patch) => {
    const { deps, calls } = recordingDeps();
    await expect(createJourneyAdapter(deps).finish(answeredJourney(patch), 'savings')).rejects.toThrow(FINISH_REQUIRED_MESSAGE);
    expect(calls).toEqual([]);
  });

  it('a failure at mark-profile drops the latch: a later back saves again', async () => {
    const { deps, names } = recordingDeps({ markProfileComplete: vi.fn(async () => Promise.reject(new Error('busy'))) });
    const adapter = createJourneyAdapter(deps);
    await expect(adapter.finish(answeredJourney(), 'savings')).rejects.toThrow('busy');
    const before = names().length;
    await adapter.save(at('recap'), { kind: 'back', from: 'savings' });
    expect(names().slice(before)).toEqual(['saveResponse', 'saveProgress']);
  });

  it('after mark-progress the latch stays: later saves are ignored', async () => {
    const { deps, names } = recordingDeps({ setDailyGoalHours: vi.fn(() => Promise.reject(new Error('tracking gone'))) });
    const adapter = createJourneyAdapter(deps);
    await expect(adapter.finish(answeredJourney(), 'savings')).rejects.toThrow('tracking gone');
    const before = names().length;
    await adapter.save(at('recap'), { kind: 'back', from: 'savings' });
    await adapter.save(at('recap'), { kind: 'stay', from: 'recap' });
    expect(names().length).toBe(before);
  });
});

describe('loading', () => {
  it('reads a saved snapshot, as an object or as JSON text', async () => {
    const saved = at('work', { role: '' });
    for (const value of [saved, JSON.stringify(saved)]) {
      const { deps } = recordingDeps({}, progressWith(['onboarding-v3', value]));
      const snapshot = await createJourneyAdapter(deps).load();
      expect(snapshot.step).toBe('work');
      expect(snapshot.answers.firstName).toBe('Ana');
    }
  });

  it('without a snapshot of its own (or with a version 2 one) starts from the legacy answers', async () => {
    const { deps, legacyData } = recordingDeps({}, progressWith(['onboarding-v3', { version: 2, step: 'work', answers: {} }]));
    legacyData.personalProfile = { name: 'Bea', dateOfBirth: '', occupation: 'Design', experience: '', location: '', referral: 'Search' };
    const snapshot = await createJourneyAdapter(deps).load();
    expect(snapshot.answers).toMatchObject({ firstName: 'Bea', role: 'Design', source: 'google' });
    expect(snapshot.step).toBe('source');
  });

  it('takes the saved project id as its own', async () => {
    const { deps } = recordingDeps({}, progressWith(['onboarding-v3', at('timer', { projectId: 'p-7' })]));
    const adapter = createJourneyAdapter(deps);
    await adapter.load();
    expect(adapter.projectId()).toBe('p-7');
  });

  it('re-owns the practice when its entry is running', async () => {
    const { deps } = recordingDeps({ activeEntry: vi.fn(async () => ({ id: 'e-1' })) }, progressWith(['onboarding-v3:practice', { entryId: 'e-1', seconds: 40 }]));
    const adapter = createJourneyAdapter(deps);
    const snapshot = await adapter.load();
    expect(adapter.practice()).toEqual({ ownedEntry: 'e-1', seconds: 40 });
    expect(deps.finishedEntrySeconds).not.toHaveBeenCalled();
    expect(snapshot.answers).toMatchObject({ practiceSeconds: 40, lesson: { lit: true } });
  });

  it.each([
    ['a finished 120 s entry adds 120', 10, 120, 130],
    ['never beyond 86400', 86380, 120, 86400],
    ['a fraction is rounded', 0, 2.6, 3],
    ['a missing entry adds nothing', 7, null, 7],
  ])('%s', async (_name, seconds, finished, expected) => {
    const { deps } = recordingDeps({ finishedEntrySeconds: vi.fn(async () => finished) }, progressWith(['onboarding-v3:practice', { entryId: 'e-1', seconds }]));
    const adapter = createJourneyAdapter(deps);
    const snapshot = await adapter.load();
    expect(adapter.practice()).toEqual({ ownedEntry: null, seconds: expected });
    expect(snapshot.answers.practiceSeconds).toBe(expected);
  });

  it('a failed lookup is logged and the load goes on', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const { deps } = recordingDeps(
      { activeEntry: vi.fn(async () => Promise.reject(new Error('no store'))), finishedEntrySeconds: vi.fn(async () => Promise.reject(new Error('no range'))) },
      progressWith(['onboarding-v3:practice', 'e-1']),
    );
    const snapshot = await createJourneyAdapter(deps).load();
    expect(warn.mock.calls.map(([line]) => line)).toEqual([
      "[onboarding] couldn't look up the running entry; the practice is not re-owned",
      "[onboarding] couldn't read the finished practice entry; its seconds are not carried",
    ]);
    expect(snapshot.answers.lesson.lit).toBe(true);
  });

  it('checks the owner after waiting for the profile and after each read', async () => {
    const order: string[] = [];
    const { deps } = recordingDeps({
      whenProfileReady: async () => void order.push('ready'),
      assertOwner: () => void order.push('owner'),
      loadProgress: async () => {
        order.push('load');
        return null;
      },
    });
    await createJourneyAdapter(deps).load();
    expect(order).toEqual(['ready', 'owner', 'load', 'owner']);
  });
});
