// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { linkArguments } from './linkArguments';

describe('linkArguments', () => {
  const id = 'u-1';
  it.each([
    ['display_name first', { display_name: ' Ada ', full_name: 'Ada Lovelace' }, 'ada@x.org', 'Ada', null],
    ['full_name when display_name is blank', { display_name: '  ', full_name: 'Ada Lovelace', name: 'A' }, 'ada@x.org', 'Ada Lovelace', null],
    ['name last', { name: 'Countess' }, 'ada@x.org', 'Countess', null],
    ['"Local User" is no name: the address part instead', { display_name: 'local USER' }, 'ada.l@x.org', 'ada.l', null],
    ['non-text values are skipped', { display_name: 42, full_name: 'Ada' }, 'ada@x.org', 'Ada', null],
    ['no name and no address', {}, null, null, null],
    ['avatar_url before picture', { avatar_url: ' https://a/1.png ', picture: 'https://a/2.png' }, 'ada@x.org', 'ada', 'https://a/1.png'],
    ['picture when avatar_url is blank', { avatar_url: '', picture: 'https://a/2.png' }, 'ada@x.org', 'ada', 'https://a/2.png'],
  ])('%s', (_name, metadata, email, displayName, avatarUrl) => {
    expect(linkArguments({ id, email, user_metadata: metadata })).toEqual({ authUserId: id, email, displayName, avatarUrl });
  });
});
