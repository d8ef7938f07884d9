// Credential rules and the texts a person sees for an auth error.

export const MIN_PASSWORD_LENGTH = 8;

export const SUPABASE_DISABLED = 'Supabase disabled';

export function normalizeEmail(email: string): string {
  return email.trim().toLowerCase();
}

const EMAIL_SHAPE = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function isValidEmail(email: string): boolean {
  return EMAIL_SHAPE.test(email.trim());
}

/** The fields of an auth error the rules read; anything thrown may come here. */
interface ErrorFields {
  name: string;
  message: string;
  code: string;
}

function fieldsOf(error: unknown): ErrorFields {
  if (error && typeof error === 'object') {
    const e = error as { name?: unknown; message?: unknown; code?: unknown };
    return {
      name: typeof e.name === 'string' ? e.name : '',
      message: typeof e.message === 'string' ? e.message : '',
      code: typeof e.code === 'string' ? e.code : '',
    };
  }
  return { name: '', message: typeof error === 'string' ? error : '', code: '' };
}

const NETWORK_MARKERS = [
  'failed to fetch',
  'networkerror',
  'network request failed',
  'load failed',
  'fetch failed',
  'err_internet_disconnected',
  'enotfound',
  'econnrefused',
  'econnreset',
];

export function isNetworkAuthError(error: unknown): boolean {
  if (!error) return false;
  const { name, message } = fieldsOf(error);
  if (name === 'AuthRetryableFetchError') return true;
  const text = message.toLowerCase();
  return NETWORK_MARKERS.some((marker) => text.includes(marker));
}

export function isEmailNotConfirmed(error: unknown): boolean {
  if (!error) return false;
  const { code, message } = fieldsOf(error);
  return code.toLowerCase() === 'email_not_confirmed' || message.toLowerCase().includes('email not confirmed');
}

export function isUserAlreadyExists(error: unknown): boolean {
  if (!error) return false;
  const { code, message } = fieldsOf(error);
  const text = message.toLowerCase();
  return code.toLowerCase() === 'user_already_exists' || text.includes('already registered') || text.includes('already been registered');
}

export const AUTH_TEXTS = {
  disabled: 'Sign-in isn’t set up in this build: its Supabase settings are missing from .env.',
  network: 'Couldn’t connect. Check your connection and try again.',
  notConfirmed: 'Verify your email first. Enter the code we sent you.',
  badCode: 'That code isn’t right, or it has expired. Try again, or send a new one.',
  shortPassword: `Use at least ${MIN_PASSWORD_LENGTH} characters.`,
  breachedPassword: 'That password has appeared in a known data breach. Please choose a different one.',
  alreadyExists: 'An account with this email already exists. Try signing in instead.',
  badCredentials: 'Your email or password isn’t right. Please try again.',
  rateLimited: 'Too many attempts. Please wait a minute and try again.',
  signupsClosed: 'New accounts can’t be created right now. Please try again later.',
  badEmail: 'Enter a valid email address.',
} as const;

const has = (text: string, ...parts: string[]) => parts.some((part) => text.includes(part));

/** The text for an auth error, first matching rule wins; null when no rule matches. */
export function friendlyAuthError(error: unknown): string | null {
  if (!error) return null;
  const fields = fieldsOf(error);
  const code = fields.code.toLowerCase();
  const message = fields.message.toLowerCase();
  if (message === SUPABASE_DISABLED.toLowerCase()) return AUTH_TEXTS.disabled;
  if (isNetworkAuthError(error)) return AUTH_TEXTS.network;
  if (isEmailNotConfirmed(error)) return AUTH_TEXTS.notConfirmed;
  if (code === 'otp_expired' || has(message, 'token has expired', 'token is invalid', 'invalid otp')) return AUTH_TEXTS.badCode;
  if (message.includes('password should be at least')) return AUTH_TEXTS.shortPassword;
  if (code === 'weak_password' || has(message, 'leaked', 'pwned', 'known to be')) return AUTH_TEXTS.breachedPassword;
  if (isUserAlreadyExists(error)) return AUTH_TEXTS.alreadyExists;
  if (code === 'invalid_credentials' || message.includes('invalid login')) return AUTH_TEXTS.badCredentials;
  if (code === 'over_email_send_rate_limit' || has(message, 'rate limit', 'too many')) return AUTH_TEXTS.rateLimited;
  if (code === 'signup_disabled' || message.includes('signups not allowed')) return AUTH_TEXTS.signupsClosed;
  if (code === 'email_address_invalid' || message.includes('unable to validate email address')) return AUTH_TEXTS.badEmail;
  return null;
}

/** An account id as log lines print it. */
export function shortId(id: string | null | undefined): string {
  return id ? id.slice(0, 8) : 'none';
}
