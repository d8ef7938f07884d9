// The one first name a greeting may use, picked from the account's name texts. Placeholder texts
// and names that only repeat the e-mail's local part are passed over, so nobody is greeted as
// "jane.doe42" or "Zendaro user".

export interface AccountNameTexts {
  givenName?: string | null;
  /** An older profile's single name field; the account screens pass none. */
  legacyName?: string | null;
  fullName?: string | null;
  displayName?: string | null;
  email?: string | null;
}

const MAX_NAME_LENGTH = 60;
const PLACEHOLDER_NAMES = new Set(['zendaro user', 'local user']);

function isPlaceholder(text: string): boolean {
  const value = text.trim().toLowerCase();
  return value === '' || value.includes('@') || PLACEHOLDER_NAMES.has(value);
}

function firstWord(text: string): string {
  const word = text.trim().split(/\s+/)[0] ?? '';
  return Array.from(word).slice(0, MAX_NAME_LENGTH).join('');
}

function squashed(text: string): string {
  return text.toLowerCase().replace(/[\s._+-]+/g, '');
}

function localPart(email: string | null | undefined): string {
  if (!email) return '';
  const at = email.indexOf('@');
  return at < 0 ? email : email.slice(0, at);
}

export function accountFirstName({ givenName, legacyName, fullName, displayName, email }: AccountNameTexts): string {
  const local = localPart(email).trim();
  const candidates: Array<{ text: string | null | undefined; rejected: (text: string) => boolean }> = [
    { text: givenName, rejected: isPlaceholder },
    { text: legacyName, rejected: isPlaceholder },
    { text: fullName, rejected: (text) => isPlaceholder(text) || (local !== '' && text.trim() === local) },
    {
      text: displayName,
      rejected: (text) => {
        if (isPlaceholder(text) || isPlaceholder(firstWord(text))) return true;
        if (local === '') return false;
        const lowered = text.trim().toLowerCase();
        const localLowered = local.toLowerCase();
        return lowered === localLowered || squashed(lowered) === squashed(localLowered);
      },
    },
  ];
  for (const { text, rejected } of candidates) {
    if (typeof text !== 'string' || rejected(text)) continue;
    const word = firstWord(text);
    if (word !== '' && !isPlaceholder(word)) return word;
  }
  return '';
}
