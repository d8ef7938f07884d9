// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { accountDisplayName, accountGreeting } from './accountGreeting';

const now = Date.parse('2026-06-01T12:00:00.000Z');
const at = (msBefore: number) => new Date(now - msBefore).toISOString();

describe('accountGreeting', () => {
  it.each([
    ['signup is new', 'signup', { created_at: at(86_400_000) }, 'new'],
    ['signin is returning', 'signin', { created_at: at(0) }, 'returning'],
    ['session is returning', 'session', {}, 'returning'],
    ['google, made 10 minutes and 1 ms ago', 'google', { created_at: at(600_001) }, 'returning'],
    ['google, made exactly 10 minutes ago', 'google', { created_at: at(600_000) }, 'new'],
    ['google, made just now', 'google', { created_at: at(1000) }, 'new'],
    ['google, unreadable creation time', 'google', { created_at: 'yesterday-ish' }, 'new'],
    ['google, no creation time', 'google', {}, 'new'],
  ] as const)('%s', (_name, method, user, kind) => {
    expect(accountGreeting(method, user, now).kind).toBe(kind);
  });

  it.each([
    ['given name first', { given_name: 'Ada', full_name: 'Grace Hopper' }, 'ada@x.io', 'Ada'],
    ['full name, else name', { name: 'Lin Wu' }, 'lw@x.io', 'Lin'],
    ['a blank full name falls to name', { full_name: '  ', name: 'Noor Ali' }, 'n@x.io', 'Noor'],
    ['display name when it is not the local part', { display_name: 'Sam' }, 'scarter@x.io', 'Sam'],
    ['display name that is the local part', { display_name: 'scarter' }, 'scarter@x.io', ''],
    ['non-text metadata is ignored', { given_name: 42, display_name: 'Kim' }, 'k@x.io', 'Kim'],
  ])('name: %s', (_name, meta, email, expected) => {
    expect(accountGreeting('signin', { email, user_metadata: meta as Record<string, unknown> }, now).name).toBe(expected);
  });
});

describe('accountDisplayName', () => {
  it.each([
    ['the greeting name', { email: 'ada@x.io', user_metadata: { full_name: 'Ada Lovelace' } }, 'Ada'],
    ['else the trimmed e-mail', { email: ' scarter@x.io ', user_metadata: { display_name: 'scarter' } }, 'scarter@x.io'],
    ['else none', { email: '' }, undefined],
    ['no user', null, undefined],
  ])('%s', (_name, user, expected) => {
    expect(accountDisplayName(user)).toBe(expected);
  });
});
