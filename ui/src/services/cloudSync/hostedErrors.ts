// How the sync engine reads a hosted error: its code and message, and which kind of trouble it is.

export interface HostedError {
  code: string;
  message: string;
}

export type HostedErrorClass = 'data' | 'missing-table' | 'not-signed-in' | 'offline' | 'other';

const MISSING_TABLE_CODES = new Set(['42P01', '42703', 'PGRST204', 'PGRST205']);
const INVALID_INPUT_CODES = new Set(['22023', '23514']);
const OFFLINE_WORDS = /fetch|network|timeout|connection|offline/i;

/** Any thrown or answered error as {code, message}; the code is "" when there is none. */
export function toHostedError(error: unknown): HostedError {
  if (error && typeof error === 'object') {
    const record = error as Record<string, unknown>;
    const code = typeof record.code === 'string' ? record.code : typeof record.code === 'number' ? String(record.code) : '';
    const message =
      typeof record.message === 'string' && record.message !== ''
        ? record.message
        : typeof record.details === 'string'
          ? record.details
          : String(error);
    return { code, message };
  }
  return { code: '', message: typeof error === 'string' ? error : String(error) };
}

/** SQLSTATE classes 22 and 23: the rows sent are at fault. */
export const isDataError = (error: HostedError): boolean => /^2[23]/.test(error.code);

export const isInvalidInput = (error: HostedError): boolean => INVALID_INPUT_CODES.has(error.code);

export const isNotSignedIn = (error: HostedError): boolean => error.code === '42501';

/** A table or column the hosted schema does not have. */
export function isMissingTable(error: HostedError): boolean {
  if (MISSING_TABLE_CODES.has(error.code)) return true;
  const message = error.message.toLowerCase();
  return message.includes('schema cache') || /\b(relation|column)\b.*\bdoes not exist\b/.test(message);
}

export const isOffline = (error: HostedError): boolean => OFFLINE_WORDS.test(error.message);

export function classifyHostedError(error: HostedError): HostedErrorClass {
  if (isMissingTable(error)) return 'missing-table';
  if (isNotSignedIn(error)) return 'not-signed-in';
  if (isDataError(error)) return 'data';
  if (isOffline(error)) return 'offline';
  return 'other';
}
