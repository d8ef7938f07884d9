// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { accountFirstName, type AccountNameTexts } from './accountFirstName';

describe('accountFirstName', () => {
  const cases: Array<[string, AccountNameTexts, string]> = [
    ['given name first word', { givenName: '  Ada  Maria ', fullName: 'Grace Hopper', email: 'x@y.io' }, 'Ada'],
    ['placeholder given name falls to full name', { givenName: 'Zendaro User', fullName: 'Grace Hopper', email: 'x@y.io' }, 'Grace'],
    ['given name holding an at sign is passed over', { givenName: 'ada@x.io', displayName: 'Lin', email: 'x@y.io' }, 'Lin'],
    ['full name equal to the local part is passed over', { fullName: ' jane.doe ', displayName: 'Janie', email: 'jane.doe@x.io' }, 'Janie'],
    ['display name equal to the local part ignoring case', { displayName: 'JaneDoe', email: 'janedoe@x.io' }, ''],
    ['display name equal after removing separators', { displayName: 'Jane Doe', email: 'jane_doe@x.io' }, ''],
    ['separators count only when the rest matches', { displayName: 'Jane Doe', email: 'jane.doe+work@x.io' }, 'Jane'],
    ['display name whose first word is a placeholder', { displayName: 'local user', email: 'a@x.io' }, ''],
    ['display name differing from the local part', { displayName: 'Sam Carter', email: 'scarter@x.io' }, 'Sam'],
    ['"Local user" as full name', { fullName: 'Local user', email: 'a@x.io' }, ''],
    ['nothing given', { email: 'a@x.io' }, ''],
    ['blank candidates', { givenName: '   ', fullName: '', displayName: ' ', email: '' }, ''],
    ['legacy name between given and full', { legacyName: 'Robin', fullName: 'Alex Smith', email: 'a@x.io' }, 'Robin'],
  ];
  it.each(cases)('%s', (_name, texts, expected) => {
    expect(accountFirstName(texts)).toBe(expected);
  });

  it('cuts a very long first word to 60 characters', () => {
    expect(accountFirstName({ givenName: 'x'.repeat(80), email: '' })).toBe('x'.repeat(60));
  });
});
