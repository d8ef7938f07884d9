import { beforeEach, describe, expect, it } from 'vitest';
import { LAST_SIGN_IN_KEY, readLastSignIn, rememberLastSignIn } from './lastSignIn';

const broken = {
  getItem: () => { throw new Error('denied'); },
  setItem: () => { throw new Error('quota'); },
} as unknown as Storage;

describe('last sign-in method', () => {
  beforeEach(() => window.localStorage.clear());

  it.each([
    ['google', 'google'],
    ['email', 'email'],
    ['password', null],
    ['GOOGLE', null],
    [null, null],
  ])('reads a stored %j as %j', (stored, expected) => {
    if (stored !== null) window.localStorage.setItem(LAST_SIGN_IN_KEY, stored);
    expect(readLastSignIn()).toBe(expected);
  });

  it('reads none from a storage that is missing or throws', () => {
    expect(readLastSignIn(null)).toBeNull();
    expect(readLastSignIn(broken)).toBeNull();
  });

  it.each([
    ['no view parameter', '', true],
    ['the main view', '?view=main&host=ws&token=t', true],
    ['an empty view parameter', '?view=', true],
    ['the dashboard', '?view=dashboard', false],
    ['the widget', '?view=mini', false],
  ])('writes from %s: %j', (_name, search, writes) => {
    expect(rememberLastSignIn('google', search)).toBe(writes);
    expect(window.localStorage.getItem(LAST_SIGN_IN_KEY)).toBe(writes ? 'google' : null);
  });

  it('writes only the two methods, and answers false when storage refuses', () => {
    expect(rememberLastSignIn('session', '')).toBe(false);
    expect(rememberLastSignIn('signin', '')).toBe(false);
    expect(window.localStorage.getItem(LAST_SIGN_IN_KEY)).toBeNull();
    expect(rememberLastSignIn('email', '', broken)).toBe(false);
  });
});
