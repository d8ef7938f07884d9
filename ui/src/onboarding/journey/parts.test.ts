import { afterEach, describe, expect, it, vi } from 'vitest';
import { accountFacts, guessFirstName } from './accountFacts';
import { finishedEntrySeconds, practiceLookupRange } from './finishedEntrySeconds';
import { createOwnerCheck, createProfileReadiness, OnboardingReadyGate, profileGateOpen } from './owner';
import { readPracticeRecord } from './practiceRecord';
import { isJourneyUserError, JourneyUserError, OWNER_CHANGED_MESSAGE, shownError } from './errors';

afterEach(() => vi.useRealTimers());

describe('guessFirstName', () => {
  const account = (patch = {}) => ({ givenName: null, fullName: null, displayName: null, email: 'jane.doe@x.io', ...patch });
  it.each<[string, ReturnType<typeof account>, string | null, string]>([
    ['a given name', account({ givenName: 'Ada' }), 'Old', 'Ada'],
    ['a legacy name equal to the local part is passed over', account({ fullName: 'Grace Hopper' }), 'jane.doe', 'Grace'],
    ['a legacy name of its own', account({ fullName: 'Grace Hopper' }), 'Robin', 'Robin'],
    ['a placeholder display name', account({ displayName: 'Zendaro user' }), null, ''],
    ['a display name loosely the local part', account({ displayName: 'Jane Doe' }), null, ''],
    ['all empty', account({ email: null }), null, ''],
  ])('%s', (_name, facts, legacyName, expected) => {
    expect(guessFirstName({ account: facts, legacyName })).toBe(expected);
  });

  it('account facts come from the session metadata and the profile', () => {
    expect(accountFacts({ email: ' ', user_metadata: { given_name: ' Ada ', name: 'Ada L' } }, { display_name: 'Ada', email: 'a@x.io' }))
      .toEqual({ givenName: 'Ada', fullName: 'Ada L', displayName: 'Ada', email: 'a@x.io' });
    expect(accountFacts(null, null)).toEqual({ givenName: null, fullName: null, displayName: null, email: null });
  });
});

describe('readPracticeRecord', () => {
  it.each<[unknown, { entryId: string | null; seconds: number }]>([
    [{ entryId: 'e-1', seconds: 120.4 }, { entryId: 'e-1', seconds: 120 }],
    ['{"entryId":"e-2","seconds":90000}', { entryId: 'e-2', seconds: 86400 }],
    [' e-3 ', { entryId: 'e-3', seconds: 0 }],
    ['', { entryId: null, seconds: 0 }],
    [{ entryId: '  ', seconds: -5 }, { entryId: null, seconds: 0 }],
    [{ entryId: 4, seconds: Number.NaN }, { entryId: null, seconds: 0 }],
    [[1, 2], { entryId: null, seconds: 0 }],
    [null, { entryId: null, seconds: 0 }],
    [undefined, { entryId: null, seconds: 0 }],
  ])('%j', (stored, expected) => {
    expect(readPracticeRecord(stored)).toEqual(expected);
  });
});

describe('the owner check and the readiness gate', () => {
  const facts = (patch = {}) => ({
    mounted: () => true,
    accountId: () => 'acct',
    sessionUserId: () => 'acct',
    currentProfile: () => ({ id: 'p-1', auth_user_id: 'acct' }),
    boundProfileId: () => 'p-1',
    ...patch,
  });
  it.each([
    ['holds', {}, true],
    ['unmounted', { mounted: () => false }, false],
    ['no recorded account', { accountId: () => null }, false],
    ['another session user', { sessionUserId: () => 'other' }, false],
    ['no profile', { currentProfile: () => null }, false],
    ['not bound yet', { boundProfileId: () => null }, false],
    ['another profile bound', { boundProfileId: () => 'p-2' }, false],
    ['a profile of another account', { currentProfile: () => ({ id: 'p-1', auth_user_id: 'other' }) }, false],
  ])('%s', (_name, patch, holds) => {
    const check = createOwnerCheck(facts(patch));
    if (holds) expect(check).not.toThrow();
    else expect(check).toThrow(OWNER_CHANGED_MESSAGE);
  });

  it('the gate releases its waiters when it opens and answers at once while open', async () => {
    const gate = new OnboardingReadyGate();
    let released = false;
    const waiting = gate.wait().then(() => {
      released = true;
    });
    await Promise.resolve();
    expect(released).toBe(false);
    gate.open();
    await waiting;
    expect(released).toBe(true);
    await expect(gate.wait()).resolves.toBeUndefined();
    gate.close();
    expect(gate.isOpen).toBe(false);
  });

  it('readiness binds the current profile, and refuses another one bound before', async () => {
    const gate = new OnboardingReadyGate();
    gate.open();
    let bound: string | null = null;
    const ready = createProfileReadiness(gate, { currentProfile: () => ({ id: 'p-1' }), boundProfileId: () => bound }, (id) => {
      bound = id;
    });
    await ready();
    expect(bound).toBe('p-1');
    bound = 'p-0';
    await expect(ready()).rejects.toThrow(OWNER_CHANGED_MESSAGE);
    expect(profileGateOpen(facts())).toBe(true);
    expect(profileGateOpen(facts({ sessionUserId: () => null }))).toBe(false);
  });

  it('errors shown on a step', () => {
    expect(isJourneyUserError(new JourneyUserError('x'))).toBe(true);
    expect(shownError(new JourneyUserError(' '), 'fixed')).toBe('fixed');
    expect(shownError(new Error('raw'), 'fixed')).toBe('fixed');
  });
});

describe('finishedEntrySeconds', () => {
  const range = vi.fn(async () => [
    { id: 'done', is_active: false, duration: 120 },
    { id: 'running', is_active: true, duration: 5 },
    { id: 'odd', is_active: false, duration: -3 },
    { id: 'none', is_active: false },
  ]);
  it.each<[string, number | null]>([['done', 120], ['running', null], ['odd', 0], ['none', null], ['absent', null]])('%s', async (id, expected) => {
    expect(await finishedEntrySeconds(id, { getTimeEntriesRange: range, now: () => new Date(2026, 2, 29, 1, 30) })).toBe(expected);
  });

  it('looks at the last 30 local days up to today, across a clock change', () => {
    expect(practiceLookupRange(new Date(2026, 2, 29, 0, 30))).toEqual({ start: '2026-02-27', end: '2026-03-29' });
  });
});
