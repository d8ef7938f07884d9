import { describe, expect, it } from 'vitest';
import savedJourney from './fixtures/savedJourney.json?raw';
import { CONSENT_POLICY_VERSION } from '../../services/onboarding/consent';
import { defaultAnswers } from './answers';
import { convertV3Answers } from './legacySnapshot';
import { isReadableSnapshot, readJourneySnapshot, type SnapshotContext } from './snapshot';

const ada: SnapshotContext = { firstName: 'Ada', currency: 'GBP', platform: 'linux', email: 'ada@x.io' };
const answered = {
  firstName: 'Ada', source: 'friend', intents: ['time'], role: 'Design', style: 'Employee', tracker: 'nothing',
  privacy: 'private', consent: true, consentVersion: CONSENT_POLICY_VERSION,
};

describe('readJourneySnapshot', () => {
  it.each<[string, unknown]>([
    ['version 2', { version: 2, step: 'work', answers: answered }],
    ['a list', [answered]],
    ['text that is not JSON', '{"version":4,'],
    ['answers that are a list', { version: 4, step: 'work', answers: [] }],
    ['no answers', { version: 4, step: 'work' }],
    ['null', null],
  ])('%s opens a fresh journey', (_name, saved) => {
    expect(readJourneySnapshot(saved, ada)).toEqual({ version: 4, step: 'source', answers: defaultAnswers('Ada', 'GBP') });
  });

  it('a fresh journey without a name opens at the name step', () => {
    expect(readJourneySnapshot(undefined, { platform: 'linux' }).step).toBe('name');
  });

  it('an unknown step opens at the first shown step', () => {
    expect(readJourneySnapshot({ version: 4, step: 'rhythm', answers: answered }, ada).step).toBe('source');
  });

  it('JSON text reads the same as the object', () => {
    const saved = { version: 4, step: 'work', answers: answered };
    expect(readJourneySnapshot(JSON.stringify(saved), ada)).toEqual(readJourneySnapshot(saved, ada));
  });

  it('version 4 at project without a privacy answer resumes at privacy', () => {
    const { privacy: _dropped, ...answers } = answered;
    expect(readJourneySnapshot({ version: 4, step: 'project', answers }, ada).step).toBe('privacy');
  });

  it('another notice version sends the journey back to privacy, whatever its step', () => {
    const older = { ...answered, consentVersion: '2025-06-01-v3' };
    expect(readJourneySnapshot({ version: 4, step: 'widget', answers: older }, ada)).toMatchObject({
      step: 'privacy', answers: { consent: false, consentVersion: CONSENT_POLICY_VERSION },
    });
    expect(readJourneySnapshot({ version: 4, step: 'frustrations', answers: older }, ada).step).toBe('privacy');
    // An earlier step still missing its answers comes first.
    expect(readJourneySnapshot({ version: 4, step: 'widget', answers: { ...older, role: '' } }, ada).step).toBe('work');
  });

  it('version 3 at rhythm with an older consent version resumes at privacy, "social" read as other', () => {
    const v3 = {
      version: 3,
      step: 'rhythm',
      answers: {
        name: 'Ada King', source: 'social', intent: 'balance', role: 'Consulting', workStyle: ' As a freelancer ',
        tool: 'Not yet', friction: 'Losing-Track', consent: true, consentVersion: '2025-01-01-v3',
        days: ['Mon', 'Wed'], start: '08:00', end: '16:00', workspace: 'My workspace', projectName: 'Client',
        projectColor: '#55C795', projectId: 'p-1', billingMethod: 'none', rate: '', practiceSeconds: 0,
      },
    };
    const snapshot = readJourneySnapshot(v3, { ...ada, firstName: '' });
    expect(snapshot.step).toBe('privacy');
    expect(snapshot.answers).toMatchObject({
      firstName: 'Ada', askName: false, source: 'other', channel: 'Social media', intents: ['focus'],
      role: 'Sales / consulting', style: 'Freelancer', tracker: 'nothing', frustrations: ['visibility'],
      consent: false, days: ['monday', 'wednesday'], start: '08:00', workspaceName: '', project: 'Client',
      color: '#51D982', projectId: 'p-1', billing: 'none',
    });
  });

  it.each<[string, string, string]>([
    ['a legacy name that is the e-mail local part is dropped', 'ada', 'Grace'],
    ['a placeholder legacy name is dropped', 'Zendaro user', 'Grace'],
    ['a real legacy name is kept', 'Robin Hood', 'Robin'],
  ])('%s', (_name, legacyName, expected) => {
    const saved = { version: 3, step: 'source', answers: { name: legacyName } };
    expect(readJourneySnapshot(saved, { ...ada, firstName: 'Grace' }).answers.firstName).toBe(expected);
  });

  it('the store\'s text of a saved journey reads back to the same answers', () => {
    const stored = JSON.parse(savedJourney) as { step: string; answers: Record<string, unknown> };
    const snapshot = readJourneySnapshot(savedJourney, { firstName: 'Ada', currency: 'USD', platform: 'linux', email: 'ada@x.io' });
    expect(snapshot.step).toBe(stored.step);
    expect(snapshot.answers).toEqual(stored.answers);
  });

  it('tells which saved values are snapshots', () => {
    expect(isReadableSnapshot(savedJourney)).toBe(true);
    expect(isReadableSnapshot({ version: 3, answers: {} })).toBe(true);
    expect(isReadableSnapshot({ version: 2, answers: {} })).toBe(false);
    expect(isReadableSnapshot({ version: 4, answers: [] })).toBe(false);
    expect(isReadableSnapshot('not json')).toBe(false);
  });
});

describe('convertV3Answers', () => {
  it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ['search is google', { source: 'search' }, { source: 'google', channel: '' }],
    ['community keeps its own channel text', { source: 'community', channel: ' Discord ' }, { source: 'other', channel: 'Discord' }],
    ['community without one', { source: 'community' }, { channel: 'A community' }],
    ['a role naming the style', { role: 'Student' }, { role: '', style: 'Student' }],
    ['hourly billing', { billingMethod: 'hourly' }, { billing: 'hourly' }],
    ['none without a project', { billingMethod: 'none' }, { billing: '', projectId: null }],
    ['a colour of its own', { projectColor: '#123456' }, { color: '#123456' }],
    ['a workspace of its own', { workspace: '  Studio  ' }, { workspaceName: 'Studio' }],
    ['unknown words', { intent: 'x', tool: 'abacus', friction: 'x', role: 'x' }, { intents: [], tracker: '', frustrations: [], role: '' }],
  ])('%s', (_name, v3, expected) => {
    expect(convertV3Answers(v3)).toMatchObject(expected);
  });
});
