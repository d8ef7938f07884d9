import { describe, expect, it } from 'vitest';
import { CONSENT_POLICY_VERSION } from '../../services/onboarding/consent';
import { defaultAnswers, normalizeAnswers } from './answers';

describe('defaultAnswers', () => {
  it('with an account name: no name asked, the workspace named after it', () => {
    expect(defaultAnswers('  Ada ', 'GBP')).toMatchObject({
      firstName: 'Ada', askName: false, workspaceName: 'Ada’s workspace', currency: 'GBP', consentVersion: CONSENT_POLICY_VERSION,
      days: ['monday', 'tuesday', 'wednesday', 'thursday', 'friday'], start: '09:00', end: '17:00',
      project: 'Personal Projects', color: '#51D982', slipping: 60, worth: 30,
    });
  });

  it('without a name asks for it, leaves the workspace empty, and takes USD for a bad currency', () => {
    expect(defaultAnswers('', 'pounds')).toMatchObject({ firstName: '', askName: true, workspaceName: '', currency: 'USD' });
  });
});

describe('normalizeAnswers reads every field back within its bounds', () => {
  const read = (saved: Record<string, unknown>) => normalizeAnswers(saved, 'Ada', 'EUR');
  const cases: Array<[string, Record<string, unknown>, Record<string, unknown>]> = [
    ['start 22:10 → 22:15', { start: '22:10' }, { start: '22:15' }],
    ['start 23:59 → 23:30', { start: '23:59' }, { start: '23:30' }],
    ['end 00:05 → 00:15', { end: '00:05' }, { end: '00:15' }],
    ['end 23:59 → 23:45', { end: '23:59' }, { end: '23:45' }],
    ['start "9:30" does not read', { start: '9:30' }, { start: '09:00' }],
    ['end "25:00" does not read', { end: '25:00' }, { end: '17:00' }],
    ['rate NaN', { rate: Number.NaN }, { rate: '' }],
    ['rate negative', { rate: -4 }, { rate: '' }],
    ['rate number becomes text', { rate: 45.5 }, { rate: '45.5' }],
    ['rate text trimmed and cut to 12', { rate: ' 12.50 ' }, { rate: '12.50' }],
    ['rate text that is no number', { rate: '45 an hour' }, { rate: '' }],
    ['rate cleared while billing is none', { billing: 'none', rate: '45' }, { rate: '' }],
    ['practiceSeconds 90000', { practiceSeconds: 90000 }, { practiceSeconds: 0 }],
    ['practiceSeconds as text', { practiceSeconds: '20' }, { practiceSeconds: 0 }],
    ['slipping 62', { slipping: 62 }, { slipping: 60 }],
    ['slipping 185', { slipping: 185 }, { slipping: 60 }],
    ['slipping 45 kept', { slipping: 45 }, { slipping: 45 }],
    ['reveal 2.5', { lesson: { reveal: 2.5 } }, { lesson: { reveal: 0, lit: false, widget: 0, shortcutDone: false } }],
    ['widget 4', { lesson: { widget: 4, reveal: 4 } }, { lesson: { reveal: 4, lit: false, widget: 0, shortcutDone: false } }],
    ['lit follows practice seconds', { practiceSeconds: 3, lesson: 'x' }, { lesson: { reveal: 0, lit: true, widget: 0, shortcutDone: false } }],
    ['worth past the ceiling', { worth: 1000001 }, { worth: 30 }],
    ['worth Infinity', { worth: Number.POSITIVE_INFINITY }, { worth: 30 }],
    ['unknown source and its channel', { source: 'tv', channel: 'BBC' }, { source: '', channel: '' }],
    ['channel only for a channel source', { source: 'friend', channel: 'Sam' }, { source: 'friend', channel: '' }],
    ['channel trimmed and cut to 120', { source: 'ai', channel: ` ${'c'.repeat(130)} ` }, { channel: 'c'.repeat(120) }],
    ['intents: known ids in table order', { intents: ['planning', 'nope', 'time', 'time'] }, { intents: ['time', 'planning'] }],
    ['intents not a list', { intents: 'time' }, { intents: [] }],
    ['frustrations in table order', { frustrations: ['billing', 'focus'] }, { frustrations: ['focus', 'billing'] }],
    ['role and style must be their texts', { role: 'design', style: 'Freelancer' }, { role: '', style: 'Freelancer' }],
    ['reason needs a tracker other than nothing', { tracker: 'nothing', reason: 'Too manual' }, { tracker: 'nothing', reason: '' }],
    ['reason kept with a tracker', { tracker: 'harvest', reason: 'Too manual' }, { reason: 'Too manual' }],
    ['consent of an older version', { consent: true, consentVersion: '2025-01-01-v3' }, { consent: false, consentVersion: CONSENT_POLICY_VERSION }],
    ['consent of this version, spaces around', { consent: true, consentVersion: ` ${CONSENT_POLICY_VERSION} ` }, { consent: true }],
    ['consent "true" as text', { consent: 'true', consentVersion: CONSENT_POLICY_VERSION }, { consent: false }],
    ['days: labels, repeats, week order', { days: ['Sun', ' MONDAY ', 'mon', 'funday'] }, { days: ['monday', 'sunday'] }],
    ['days not a list', { days: 'monday' }, { days: ['monday', 'tuesday', 'wednesday', 'thursday', 'friday'] }],
    ['days an empty list', { days: [] }, { days: [] }],
    ['workspace cut to 60, not trimmed', { workspaceName: ` ${'w'.repeat(70)}` }, { workspaceName: ` ${'w'.repeat(59)}` }],
    ['workspace not text', { workspaceName: 5 }, { workspaceName: '' }],
    ['workspaceType team kept', { workspaceType: 'team' }, { workspaceType: 'team' }],
    ['project not text', { project: null }, { project: 'Personal Projects' }],
    ['project cut to 80', { project: 'p'.repeat(90) }, { project: 'p'.repeat(80) }],
    ['color in lower case kept', { color: '#abcdef' }, { color: '#abcdef' }],
    ['color not six digits', { color: '#abc' }, { color: '#51D982' }],
    ['projectId blank', { projectId: '  ' }, { projectId: null }],
    ['projectId cut to 200', { projectId: 'i'.repeat(250) }, { projectId: 'i'.repeat(200) }],
    ['billing unknown', { billing: 'monthly' }, { billing: '' }],
    ['currency not three capitals', { currency: 'gbp' }, { currency: 'EUR' }],
    ['firstName trimmed and cut', { firstName: `  ${'n'.repeat(70)}` }, { firstName: 'n'.repeat(60), askName: false }],
    ['firstName blank takes the account name', { firstName: '  ' }, { firstName: 'Ada', askName: false }],
    ['askName kept when saved true', { firstName: 'Bo', askName: true }, { firstName: 'Bo', askName: true }],
  ];
  it.each(cases)('%s', (_name, saved, expected) => {
    expect(read(saved)).toMatchObject(expected);
  });

  it('reads a record that is not one, or holds only junk, as a fresh one', () => {
    for (const saved of [null, undefined, 7, 'text', [], [{}], { lesson: null, intents: {}, worth: '30' }]) {
      expect(normalizeAnswers(saved, '', 'USD')).toEqual(defaultAnswers('', 'USD'));
    }
    expect(normalizeAnswers({ days: [null, 3] }, '', 'USD').days).toEqual([]);
  });

  it('asks the name when neither the saved record nor the account has one', () => {
    expect(normalizeAnswers({ askName: false }, '', 'USD')).toMatchObject({ firstName: '', askName: true });
  });

  it('leaves its input as it was', () => {
    const saved = { intents: ['planning', 'time'], lesson: { reveal: 9 }, start: '22:10' };
    const copy = structuredClone(saved);
    normalizeAnswers(saved, 'Ada', 'USD');
    expect(saved).toEqual(copy);
  });
});
