// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { accountInitial, accountName, deleteAccountMailto, signOutBody } from './account';
import { ruleInitials, todayTimeText } from './appRules';
import { gateCaption, MOMENTS, momentsOf, parseTryResult, toggleMuted, tryRequestId, tryResultText } from './moments';
import { toggleKeyOfField } from '../toggleFields';

describe('moment catalogue', () => {
  it('lists each group in order and leaves the meeting out while its switch is off', () => {
    expect(momentsOf('today').map((m) => m.key).slice(0, 3)).toEqual(['check-in', 'idle-return-offer', 'app-suggest']);
    expect(momentsOf('today')).toHaveLength(15);
    expect(momentsOf('coming').map((m) => m.key)).toEqual(['reset', 'block-done', 'end-of-day', 'week']);
    expect(momentsOf('later').map((m) => m.key)).toEqual(['block-start', 'block-over', 'estimate']);
    expect(momentsOf('later', true).map((m) => m.key)).toContain('meeting');
  });

  it('captions: a gate’s own, the Notifications default for profile gates, none for mutes', () => {
    const caption = (key: string) => gateCaption(MOMENTS.find((m) => m.key === key)!.gate);
    expect(caption('idle')).toBe('Same switch as Notifications');
    expect(caption('reset')).toBe('A desktop notification today · same switch as Notifications');
    expect(caption('app-suggest')).toBe('Same switch as Tracking');
    expect(caption('not-tracking')).toBe('Inside your work hours, at most every 30 minutes');
    expect(caption('session-hour')).toBeNull();
    expect(caption('estimate')).toBeNull();
  });

  it('every profile gate names one of the profile switches', () => {
    for (const moment of MOMENTS) {
      if (moment.gate.kind === 'profile') expect(toggleKeyOfField(moment.gate.field), moment.key).not.toBeNull();
    }
  });

  it('muting adds a key once and unmuting removes it', () => {
    expect(toggleMuted('idle', [])).toEqual(['idle']);
    expect(toggleMuted('idle', ['break-over', 'idle'])).toEqual(['break-over']);
    expect(toggleMuted('idle', toggleMuted('idle', ['x']))).toEqual(['x']);
  });
});

describe('Try it results', () => {
  it.each([
    [{ delivered: true }, 'The candle is saying it on your desktop'],
    [{ delivered: false, reason: 'switched-off' as const }, 'The widget is off. Turn on Show the widget first.'],
    [{ delivered: false, reason: 'hidden' as const }, 'The widget is hidden and could not be shown'],
    [{ delivered: false, reason: 'busy' as const }, 'The candle is busy with a note, menu or card. Close it, then try again.'],
    [{ delivered: false, reason: 'not-desktop' as const }, 'Try it works in the desktop app'],
    [{ delivered: false, reason: 'no-answer' as const }, 'The candle did not answer. Try again.'],
  ])('%j reads %j', (result, text) => {
    expect(tryResultText(result)).toBe(text);
  });

  it('parses answers: a text key and a boolean delivered, unknown reasons as no answer', () => {
    expect(parseTryResult({ key: 'idle', requestId: 'r', delivered: false, reason: 'busy' })).toEqual({ key: 'idle', requestId: 'r', delivered: false, reason: 'busy' });
    expect(parseTryResult({ key: 'idle', delivered: false, reason: 'melted' })?.reason).toBe('no-answer');
    expect(parseTryResult({ key: 'idle', delivered: true, reason: 'busy' })).toEqual({ key: 'idle', delivered: true });
    for (const bad of [null, 'text', { key: 1, delivered: true }, { key: 'idle', delivered: 'yes' }]) expect(parseTryResult(bad)).toBeNull();
  });

  it('request ids are "try-", the time in base 36 and six base-36 characters', () => {
    expect(tryRequestId(36 ** 3, () => 0.999)).toBe('try-1000-zzzzzz');
    expect(tryRequestId()).toMatch(/^try-[0-9a-z]+-[0-9a-z]{6}$/);
  });
});

describe('account texts', () => {
  it.each([
    [{ display_name: 'Ada Lovelace', email: 'ada@example.com' }, 'Ada Lovelace', 'A'],
    [{ display_name: ' zendaro user ', email: 'grace@example.com' }, 'grace', 'G'],
    [{ display_name: 'Local User' }, 'Zendaro User', 'Z'],
    [null, 'Zendaro User', 'Z'],
  ])('%j is named %j', (profile, name, initial) => {
    expect(accountName(profile)).toBe(name);
    expect(accountInitial(accountName(profile))).toBe(initial);
  });

  it('words the sign-out question with and without an e-mail', () => {
    expect(signOutBody('ada@example.com')).toBe('You can sign back in any time with ada@example.com.');
    expect(signOutBody(null)).toBe('You can sign back in any time.');
  });

  it('builds the delete request mail, encoded, and none without a support address', () => {
    const mail = deleteAccountMailto('help@example.org', 'a+b@example.com')!;
    expect(mail.startsWith('mailto:help@example.org?subject=Delete%20my%20Zendaro%20account&body=')).toBe(true);
    const body = decodeURIComponent(new URL(mail).searchParams.get('body') ?? '');
    expect(body).toBe('Please delete my Zendaro account and everything synced to it.\n\nAccount email: a+b@example.com');
    expect(decodeURIComponent(mail.split('body=')[1])).toBe(body);
    expect(decodeURIComponent(deleteAccountMailto('help@example.org', null)!.split('body=')[1])).toBe('Please delete my Zendaro account and everything synced to it.');
    expect(deleteAccountMailto('', 'a@b.c')).toBeNull();
    expect(deleteAccountMailto(undefined, 'a@b.c')).toBeNull();
  });
});

describe('autopilot texts', () => {
  it.each([
    [0.2, '1m today'],
    [25.4, '25m today'],
    [60, '1h today'],
    [65, '1h 5m today'],
    [Number.NaN, '1m today'],
  ])('%s minutes read %j', (minutes, text) => {
    expect(todayTimeText(minutes)).toBe(text);
  });

  it('marks a rule without an icon by its first two characters', () => {
    expect(ruleInitials(' Figma ')).toBe('Fi');
    expect(ruleInitials('')).toBe('?');
  });
});
