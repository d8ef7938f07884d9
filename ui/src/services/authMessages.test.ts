// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { AUTH_TEXTS, friendlyAuthError, isValidEmail, normalizeEmail, shortId } from './authMessages';

describe('friendlyAuthError', () => {
  it.each([
    [null, null],
    [{ message: 'Supabase disabled' }, AUTH_TEXTS.disabled],
    [{ name: 'AuthRetryableFetchError', message: '{}' }, AUTH_TEXTS.network],
    [{ message: 'TypeError: Failed to fetch' }, AUTH_TEXTS.network],
    [{ message: 'connect ECONNREFUSED 127.0.0.1:54321' }, AUTH_TEXTS.network],
    [{ code: 'email_not_confirmed', message: 'x' }, AUTH_TEXTS.notConfirmed],
    [{ message: 'Email not confirmed' }, AUTH_TEXTS.notConfirmed],
    [{ code: 'otp_expired', message: 'x' }, AUTH_TEXTS.badCode],
    [{ message: 'Token has expired or is invalid' }, AUTH_TEXTS.badCode],
    [{ message: 'Password should be at least 8 characters.' }, 'Use at least 8 characters.'],
    [{ code: 'weak_password', message: 'x' }, AUTH_TEXTS.breachedPassword],
    [{ message: 'Password is known to be weak and easy to guess' }, AUTH_TEXTS.breachedPassword],
    [{ code: 'user_already_exists', message: 'x' }, AUTH_TEXTS.alreadyExists],
    [{ message: 'User already registered' }, AUTH_TEXTS.alreadyExists],
    [{ code: 'invalid_credentials', message: 'x' }, AUTH_TEXTS.badCredentials],
    [{ message: 'Invalid login credentials' }, AUTH_TEXTS.badCredentials],
    [{ code: 'over_email_send_rate_limit', message: 'x' }, AUTH_TEXTS.rateLimited],
    [{ message: 'Too many requests' }, AUTH_TEXTS.rateLimited],
    [{ code: 'signup_disabled', message: 'x' }, AUTH_TEXTS.signupsClosed],
    [{ message: 'Signups not allowed for this instance' }, AUTH_TEXTS.signupsClosed],
    [{ code: 'email_address_invalid', message: 'x' }, AUTH_TEXTS.badEmail],
    [{ message: 'Unable to validate email address: invalid format' }, AUTH_TEXTS.badEmail],
    [{ code: 'unexpected_failure', message: 'Database error saving new user' }, null],
    // First match wins: a network failure that also mentions a rate limit reads as a network failure.
    [{ name: 'AuthRetryableFetchError', message: 'rate limit' }, AUTH_TEXTS.network],
    ['Invalid login credentials', AUTH_TEXTS.badCredentials],
  ])('%o → %s', (error, text) => {
    expect(friendlyAuthError(error)).toBe(text);
  });
});

describe('isValidEmail', () => {
  it.each([
    ['ada@example.com', true],
    ['  ada@example.com  ', true],
    ['a.b+c@mail.example.co', true],
    ['ada@example', false],
    ['@example.com', false],
    ['ada@.com', false],
    ['ada@example.', false],
    ['ada lovelace@example.com', false],
    ['ada@@example.com', false],
    ['', false],
  ])('%s → %s', (email, valid) => {
    expect(isValidEmail(email)).toBe(valid);
  });

  it('normalizes by trimming and lower-casing; ids print cut to 8 characters or "none"', () => {
    expect(normalizeEmail('  Ada@Example.COM ')).toBe('ada@example.com');
    expect(shortId('1b7c2f0e-5a1d-4c8e')).toBe('1b7c2f0e');
    expect(shortId(null)).toBe('none');
  });
});
