// Display-name rules of the leaderboard. The hosted procedures check the same rules again; these
// only let the form say what is wrong before anything is sent.

export const LEADERBOARD_NAME_MIN = 2;
export const LEADERBOARD_NAME_MAX = 24;

export const LEADERBOARD_NAME_TEXTS = {
  control: 'Use letters, numbers and spaces.',
  hidden: 'The name has a hidden character. Type it again.',
  tooShort: `Use at least ${LEADERBOARD_NAME_MIN} characters.`,
  tooLong: `Use at most ${LEADERBOARD_NAME_MAX} characters.`,
  fewLetters: 'Use at least 2 letters or numbers.',
} as const;

const WHITE_SPACE_RUN = /[\t\n\v\f\r \u0085\u00A0\u1680\u2000-\u200A\u2028\u2029\u202F\u205F\u3000]+/g;
// eslint-disable-next-line no-control-regex
const CONTROL = /[\u0000-\u001F\u007F-\u009F]/;
// Characters that draw nothing, so two names could look alike; the zero-width joiner stays
// allowed because emoji sequences need it.
const INVISIBLE = /[\u00AD\u115F\u1160\u200B\u200C\u200E\u200F\u202A-\u202E\u2060-\u2064\u2066-\u2069\u3164\uFEFF\uFFA0]/;
const LETTER_OR_DIGIT = /[\p{L}\p{Nd}]/gu;

export function normalizeLeaderboardName(text: string): string {
  const collapsed = String(text ?? '').replace(WHITE_SPACE_RUN, ' ');
  return collapsed.replace(/^ /, '').replace(/ $/, '');
}

/** "" when the name may be used, else the text that says why not. */
export function leaderboardNameProblem(text: string): string {
  const name = normalizeLeaderboardName(text);
  if (CONTROL.test(name)) return LEADERBOARD_NAME_TEXTS.control;
  if (INVISIBLE.test(name)) return LEADERBOARD_NAME_TEXTS.hidden;
  const length = Array.from(name).length;
  if (length < LEADERBOARD_NAME_MIN) return LEADERBOARD_NAME_TEXTS.tooShort;
  if (length > LEADERBOARD_NAME_MAX) return LEADERBOARD_NAME_TEXTS.tooLong;
  if ((name.match(LETTER_OR_DIGIT) ?? []).length < 2) return LEADERBOARD_NAME_TEXTS.fewLetters;
  return '';
}

/** One or two upper-case characters for an avatar, or "?" for a name without words. */
export function leaderboardInitials(name: string): string {
  const words = normalizeLeaderboardName(String(name ?? '').replace(/\./g, ' '))
    .split(' ')
    .filter(Boolean);
  if (words.length === 0) return '?';
  const letters = words.length >= 2 ? [Array.from(words[0])[0], Array.from(words[1])[0]] : Array.from(words[0]).slice(0, 2);
  return letters.join('').toUpperCase();
}
