import { describe, expect, it } from 'vitest';
import { LEADERBOARD_NAME_TEXTS, leaderboardInitials, leaderboardNameProblem, normalizeLeaderboardName } from './leaderboardNames';

describe('normalizeLeaderboardName', () => {
  it.each([
    ['runs of spaces', 'Ada    Lovelace', 'Ada Lovelace'],
    ['tabs and line feeds', 'Ada\t\t\nLovelace', 'Ada Lovelace'],
    ['no-break and ideographic spaces', 'Ada\u00A0\u3000Lovelace', 'Ada Lovelace'],
    ['one space trimmed at each end', '  Ada Lovelace \u00A0', 'Ada Lovelace'],
    ['a name without white space', 'Ada', 'Ada'],
  ])('%s', (_label, input, expected) => {
    expect(normalizeLeaderboardName(input)).toBe(expected);
  });
});

describe('leaderboardNameProblem', () => {
  const emoji = '\u{1F600}';
  it.each([
    ['a bell character', 'Ad\u0007a', LEADERBOARD_NAME_TEXTS.control],
    ['a C1 control', 'Ad\u0090a', LEADERBOARD_NAME_TEXTS.control],
    ['a zero-width space', 'Ad\u200Ba', 'The name has a hidden character. Type it again.'],
    ['a byte-order mark', '\uFEFFAda', LEADERBOARD_NAME_TEXTS.hidden],
    ['one character', 'A', 'Use at least 2 characters.'],
    ['one character after trimming', '  A  ', 'Use at least 2 characters.'],
    ['25 code points ending in an emoji', `${'a'.repeat(24)}${emoji}`, 'Use at most 24 characters.'],
    ['two punctuation marks', '!!', 'Use at least 2 letters or numbers.'],
    ['one letter and punctuation', 'a!!', 'Use at least 2 letters or numbers.'],
  ])('%s is refused', (_label, name, problem) => {
    expect(leaderboardNameProblem(name)).toBe(problem);
  });

  it.each([
    ['24 code points ending in an emoji (its two UTF-16 units count once)', `${'a'.repeat(23)}${emoji}`],
    ['a zero-width joiner inside an emoji sequence', `Al \u{1F469}\u200D\u{1F4BB}`],
    ['Cyrillic letters', 'Ян'],
    ['digits only', '42'],
    ['spaces around a good name', '  Ada  '],
  ])('%s is allowed', (_label, name) => {
    expect(leaderboardNameProblem(name)).toBe('');
  });
});

describe('leaderboardInitials', () => {
  it.each([
    ['ada l.', 'AL'],
    ['ada lovelace byron', 'AL'],
    ['ada', 'AD'],
    ['J.R.R.', 'JR'],
    ['ян', 'ЯН'],
    ['', '?'],
    ['  . ', '?'],
  ])('%j gives %j', (name, initials) => {
    expect(leaderboardInitials(name)).toBe(initials);
  });
});
