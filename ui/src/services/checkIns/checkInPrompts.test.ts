// @vitest-environment node
import { describe, expect, it } from 'vitest';

import {
  addPrompt,
  appendAsk,
  buildCheckInPrompt,
  checkInAsksKey,
  checkInQuestion,
  dropOldAskLogs,
  missedCheckIns,
  orphanOutcome,
  parseAskLog,
  readAskLog,
  readRecentMissedCheckIns,
  removeAsk,
  resolveCheckInAction,
  setAskOutcome,
  setAskOutcomeByMessage,
  type CheckInAsk,
  type CheckInPrompt,
} from './checkInPrompts';
import { MemoryStorage } from '../../test/memoryStorage';

const at = (d: number, h: number, mi = 0) => new Date(2026, 2, d, h, mi, 0).getTime();
const NOW = at(10, 14, 15);

function prompt(over: Partial<CheckInPrompt> = {}): CheckInPrompt {
  return {
    ...buildCheckInPrompt({ nowMs: NOW, sinceMs: NOW - 900_000, dueAtWorkSeconds: 900.4, intervalMinutes: 15, timeEntryId: 'e1', projectId: 'p1', widgetMessageId: 'm1' }),
    ...over,
  };
}

const ask = (id: string, askedAtMs: number, outcome: CheckInAsk['outcome'] = 'asked', extra: Partial<CheckInAsk> = {}): CheckInAsk => ({
  id,
  askedAtMs,
  sinceMs: askedAtMs - 900_000,
  outcome,
  ...extra,
});

describe('the check-in question and prompt', () => {
  it.each([
    ['12h', 'What did you do since 2:15 PM?'],
    ['24h', 'What did you do since 14:15?'],
  ])('reads the since time in the %s format', (format, text) => {
    expect(checkInQuestion(NOW, format)).toBe(text);
  });

  it('builds the prompt with its id, day and expiry; the placeholder entry is none', () => {
    const p = prompt();
    expect(p).toMatchObject({ checkinId: '2026-03-10:900', dateLocal: '2026-03-10', expiresAtMs: NOW + 900_000, answered: false, timeEntryId: 'e1' });
    const placeholder = buildCheckInPrompt({ nowMs: NOW, sinceMs: NOW + 5000, dueAtWorkSeconds: 1, intervalMinutes: 5, timeEntryId: 'live-entry', projectId: null, widgetMessageId: null });
    expect(placeholder.timeEntryId).toBeNull();
    expect(placeholder.sinceIso).toBe(new Date(NOW).toISOString());
  });

  it('keeps the last four prompts and marks the expired ones answered', () => {
    let prompts: CheckInPrompt[] = [];
    for (let i = 0; i < 6; i++) prompts = addPrompt(prompts, prompt({ checkinId: `c${i}`, expiresAtMs: NOW + i * 1000 }), NOW + 2500);
    expect(prompts.map((p) => p.checkinId)).toEqual(['c2', 'c3', 'c4', 'c5']);
    expect(prompts.map((p) => p.answered)).toEqual([true, false, false, false]);
  });
});

describe('resolveCheckInAction', () => {
  const prompts = [prompt({ checkinId: 'old', expiresAtMs: NOW - 1 }), prompt()];
  it.each([
    ['project-keep', '2026-03-10:900', { kind: 'answered', action: 'checkin-yes', outcome: 'skipped', requestNote: false }],
    ['project-switch', '2026-03-10:900', { kind: 'answered', action: 'checkin-switch', outcome: 'skipped' }],
    ['checkin-skip', null, { kind: 'answered', action: 'checkin-skip', outcome: 'skipped' }],
    ['checkin-note', '2026-03-10:900', { kind: 'answered', outcome: 'noted', requestNote: true }],
    ['checkin-noted', '2026-03-10:900', { kind: 'answered', outcome: 'noted', requestNote: false }],
    ['checkin-skip', 'gone', { kind: 'ignored', reason: 'stale' }],
    ['checkin-skip', 'old', { kind: 'ignored', reason: 'expired' }],
    ['checkin-noted', 'old', { kind: 'answered', outcome: 'noted' }],
    ['break-extend', '2026-03-10:900', { kind: 'not-check-in' }],
  ])('%s for %s', (actionId, id, expected) => {
    expect(resolveCheckInAction(actionId, id, prompts, NOW)).toMatchObject(expected);
  });

  it('with no prompt an answer is ignored as "no-prompt"', () => {
    expect(resolveCheckInAction('checkin-skip', 'x', [], NOW)).toMatchObject({ kind: 'ignored', reason: 'no-prompt' });
  });

  it.each([
    [{ kind: 'expire' as const }, 'missed'],
    [{ kind: 'action' as const, actionId: 'checkin-noted' }, 'noted'],
    [{ kind: 'action' as const, actionId: 'project-keep' }, 'skipped'],
    [{ kind: 'action' as const, actionId: 'checkin-note' }, null],
    [{ kind: 'action' as const, actionId: 'nudge-start' }, null],
  ])('a report for a message main forgot: %o → %s', (report, outcome) => {
    expect(orphanOutcome(report)).toBe(outcome);
  });
});

describe('the ask log', () => {
  it('reads unreadable text as empty and drops malformed entries', () => {
    expect(parseAskLog('{nope')).toEqual([]);
    expect(parseAskLog('{"id":"a"}')).toEqual([]);
    const text = JSON.stringify([
      ask('good', NOW),
      { id: 3, askedAtMs: NOW, sinceMs: NOW, outcome: 'asked' },
      { id: 'x', askedAtMs: null, sinceMs: NOW, outcome: 'asked' },
      { id: 'y', askedAtMs: NOW, sinceMs: NOW, outcome: 'maybe' },
      { ...ask('z', NOW), expiresAtMs: 'later' },
    ]);
    expect(parseAskLog(text).map((a) => a.id)).toEqual(['good', 'z']);
    expect(parseAskLog(text)[1]).not.toHaveProperty('expiresAtMs');
  });

  it('appends, removes and settles only "asked" entries, keeping the 200 newest', () => {
    const store = new MemoryStorage();
    for (let i = 0; i < 205; i++) appendAsk('u1', '2026-03-10', ask(`a${i}`, NOW + i), store);
    const log = readAskLog('u1', '2026-03-10', store);
    expect(log).toHaveLength(200);
    expect(log[0]!.id).toBe('a5');
    removeAsk('u1', '2026-03-10', 'a5', store);
    expect(readAskLog('u1', '2026-03-10', store)[0]!.id).toBe('a6');
    expect(setAskOutcome('u1', '2026-03-10', 'a6', 'noted', store)).toBe(true);
    expect(setAskOutcome('u1', '2026-03-10', 'a6', 'missed', store)).toBe(false);
    expect(readAskLog('u1', '2026-03-10', store)[0]!.outcome).toBe('noted');
  });

  it('finds a message in today\'s log, else yesterday\'s', () => {
    const store = new MemoryStorage();
    appendAsk('u1', '2026-03-09', ask('y1', at(9, 20), 'asked', { messageId: 'm-y' }), store);
    appendAsk('u1', '2026-03-10', ask('t1', at(10, 9), 'asked', { messageId: 'm-t' }), store);
    expect(setAskOutcomeByMessage('u1', 'm-y', 'missed', NOW, store)).toBe(true);
    expect(setAskOutcomeByMessage('u1', 'm-t', 'noted', NOW, store)).toBe(true);
    expect(setAskOutcomeByMessage('u1', 'm-none', 'noted', NOW, store)).toBe(false);
    expect(readAskLog('u1', '2026-03-09', store)[0]!.outcome).toBe('missed');
    expect(readAskLog('u1', '2026-03-10', store)[0]!.outcome).toBe('noted');
  });

  it('drops this user\'s days before yesterday only', () => {
    const store = new MemoryStorage();
    for (const day of ['2026-03-07', '2026-03-08', '2026-03-09', '2026-03-10']) appendAsk('u1', day, ask(day, NOW), store);
    appendAsk('u2', '2026-03-01', ask('other', NOW), store);
    dropOldAskLogs('u1', NOW, store);
    expect([...store.map.keys()].sort()).toEqual([checkInAsksKey('u1', '2026-03-09'), checkInAsksKey('u1', '2026-03-10'), checkInAsksKey('u2', '2026-03-01')].sort());
  });
});

describe('missedCheckIns', () => {
  it('counts "missed" and "asked" past the expiry (or 15 minutes without one), newest first', () => {
    const logs = [
      {
        dateLocal: '2026-03-10',
        asks: [
          ask('expired', NOW - 200_000, 'asked', { expiresAtMs: NOW - 1 }),
          ask('open', NOW - 100_000, 'asked', { expiresAtMs: NOW + 1 }),
          ask('no-expiry-old', NOW - 15 * 60_000 - 1),
          ask('no-expiry-new', NOW - 15 * 60_000 + 1000),
          ask('noted', NOW - 50_000, 'noted', { expiresAtMs: NOW - 1 }),
        ],
      },
      { dateLocal: '2026-03-09', asks: [ask('yesterday', at(9, 20), 'missed')] },
    ];
    expect(missedCheckIns(logs, NOW).map((a) => [a.id, a.dateLocal])).toEqual([
      ['expired', '2026-03-10'],
      ['no-expiry-old', '2026-03-10'],
      ['yesterday', '2026-03-09'],
    ]);
  });

  it('reads today and yesterday from the shared log', () => {
    const store = new MemoryStorage();
    appendAsk('u1', '2026-03-08', ask('before', at(8, 10), 'missed'), store);
    appendAsk('u1', '2026-03-09', ask('yesterday', at(9, 10), 'missed'), store);
    appendAsk('u1', '2026-03-10', ask('today', at(10, 10), 'missed'), store);
    expect(readRecentMissedCheckIns('u1', NOW, store).map((a) => a.id)).toEqual(['today', 'yesterday']);
  });
});
