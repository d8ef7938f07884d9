import { describe, expect, it } from 'vitest';
import { accountFirstName } from '../accountFirstName';
import { firstWord, guessFirstName, isPlaceholderName, looselyMatchesEmailName, matchesEmailName, type FirstNameSources } from './names';

describe('one set of name rules for the greeting and the journey', () => {
  const long = 'A'.repeat(61);
  const cases: Array<[string, FirstNameSources, string]> = [
    ['a given name', { givenName: ' Ada Lovelace ', email: 'ada@x.io' }, 'Ada'],
    ['a placeholder given name falls through', { givenName: 'Zendaro User', fullName: 'Grace Hopper', email: 'g@x.io' }, 'Grace'],
    ['an e-mail as the name', { givenName: 'ada@x.io', email: 'ada@x.io' }, ''],
    ['a full name that is the local part', { fullName: 'jane.doe', displayName: 'Janie', email: 'jane.doe@x.io' }, 'Janie'],
    ['a legacy name that is the local part', { legacyName: 'robin', fullName: 'Alex Smith', email: 'robin@x.io' }, 'Alex'],
    ['a legacy name before the full name', { legacyName: 'Robin', fullName: 'Alex Smith', email: 'a@x.io' }, 'Robin'],
    ['a display name loosely the local part', { displayName: 'Jane Doe', email: 'jane_doe@x.io' }, ''],
    ['a display name whose first word is the local part', { displayName: 'jane Smith', email: 'jane@x.io' }, ''],
    ['a display name of its own', { displayName: 'Sam Carter', email: 'scarter@x.io' }, 'Sam'],
    ['"Local user"', { displayName: 'Local user', email: 'a@x.io' }, ''],
    ['61 characters are cut to 60', { givenName: long, email: '' }, long.slice(0, 60)],
    ['all empty', { givenName: '  ', legacyName: '', fullName: null, displayName: ' ', email: null }, ''],
  ];
  it.each(cases)('%s', (_name, texts, expected) => {
    expect(guessFirstName(texts)).toBe(expected);
    expect(accountFirstName(texts)).toBe(expected);
  });
});

describe('name tests', () => {
  it.each([
    ['', true], ['  ', true], ['a@b', true], ['ZENDARO USER', true], [' local user ', true], ['Ada', false], [42, true],
  ])('isPlaceholderName(%j) is %s', (name, expected) => {
    expect(isPlaceholderName(name)).toBe(expected);
  });

  it.each([
    ['jane', 'jane@x.io', true, true],
    ['Jane', 'jane@x.io', false, true],
    ['Jane.Doe', 'janedoe@x.io', false, true],
    ['Jane', '@x.io', false, false],
    ['Jane', null, false, false],
    ['Zendaro user', 'a@x.io', true, true],
  ])('%j against %j: exact %s, loose %s', (name, email, exact, loosely) => {
    expect(matchesEmailName(name, email)).toBe(exact);
    expect(looselyMatchesEmailName(name, email)).toBe(loosely);
  });

  it('firstWord takes the first run of non-space characters and nothing from other values', () => {
    expect(firstWord('  Mary  Ann ')).toBe('Mary');
    expect(firstWord(undefined)).toBe('');
    expect(firstWord(7)).toBe('');
  });
});
