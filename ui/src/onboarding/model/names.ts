// The name rules of the account screens' greeting and the journey: which account or legacy name
// may stand as a first name. One set, so the greeting and the journey never disagree.
import { cutText } from './text';

export const MAX_FIRST_NAME = 60;
const PLACEHOLDER_NAMES = new Set(['zendaro user', 'local user']);

export function isPlaceholderName(name: unknown): boolean {
  if (typeof name !== 'string') return true;
  const value = name.trim().toLowerCase();
  return value === '' || value.includes('@') || PLACEHOLDER_NAMES.has(value);
}

/** The text before the e-mail's first at sign, trimmed. */
export function emailLocalPart(email: unknown): string {
  if (typeof email !== 'string') return '';
  const at = email.indexOf('@');
  return (at < 0 ? email : email.slice(0, at)).trim();
}

export function matchesEmailName(name: unknown, email: unknown): boolean {
  if (isPlaceholderName(name)) return true;
  const local = emailLocalPart(email);
  return local !== '' && (name as string).trim() === local;
}

const squashed = (text: string) => text.replace(/[\s._+-]+/g, '');

export function looselyMatchesEmailName(name: unknown, email: unknown): boolean {
  if (isPlaceholderName(name)) return true;
  const local = emailLocalPart(email).toLowerCase();
  if (local === '') return false;
  const lowered = (name as string).trim().toLowerCase();
  return lowered === local || squashed(lowered) === squashed(local);
}

/** The first run of non-space characters, cut to 60; empty for anything that is not text. */
export function firstWord(text: unknown): string {
  if (typeof text !== 'string') return '';
  const word = text.trim().split(/\s+/)[0] ?? '';
  return cutText(word, MAX_FIRST_NAME);
}

export interface FirstNameSources {
  givenName?: string | null;
  /** An older profile's single name field. */
  legacyName?: string | null;
  fullName?: string | null;
  displayName?: string | null;
  email?: string | null;
}

/**
 * The first name to greet with: the given name, the legacy name, the full name, then the display
 * name, each passed over when it is a placeholder or only repeats the e-mail's local part.
 */
export function guessFirstName({ givenName, legacyName, fullName, displayName, email }: FirstNameSources): string {
  const candidates: Array<[unknown, (text: string) => boolean]> = [
    [givenName, (text) => isPlaceholderName(text)],
    [legacyName, (text) => matchesEmailName(text, email)],
    [fullName, (text) => matchesEmailName(text, email)],
    [displayName, (text) => looselyMatchesEmailName(text, email) || looselyMatchesEmailName(firstWord(text), email)],
  ];
  for (const [text, rejected] of candidates) {
    if (typeof text !== 'string') continue;
    const word = firstWord(text);
    if (word === '' || isPlaceholderName(word) || rejected(text)) continue;
    return word;
  }
  return '';
}
