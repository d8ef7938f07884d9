// The refresh token's only way out of the page: the native keychain commands. Every call is
// bounded and none throws but the one that reports its failure; outside the desktop shell each does
// nothing.
import { errorText, invoke, isDesktopHost } from '../platform';

export const KEYCHAIN_CALL_LIMIT_MS = 4000;

function bounded<T>(label: string, call: () => Promise<T>): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<never>((_, failed) => {
    timer = setTimeout(() => failed(new Error(`${label} timed out`)), KEYCHAIN_CALL_LIMIT_MS);
  });
  return Promise.race([call(), limit]).finally(() => clearTimeout(timer));
}

export async function storeRefreshToken(token: string): Promise<void> {
  if (!isDesktopHost()) return;
  try {
    await bounded('keychain store', () => invoke('session_store', { refreshToken: token }));
  } catch (error) {
    console.error('[AUTH] Keychain store failed:', errorText(error));
  }
}

export async function loadRefreshToken(): Promise<string | null> {
  if (!isDesktopHost()) return null;
  try {
    const token = await bounded('keychain read', () => invoke<unknown>('session_load'));
    return typeof token === 'string' && token !== '' ? token : null;
  } catch (error) {
    console.error('[AUTH] Keychain read failed:', errorText(error));
    return null;
  }
}

export async function clearRefreshToken(): Promise<void> {
  if (!isDesktopHost()) return;
  try {
    await bounded('keychain clear', () => invoke('session_clear'));
  } catch (error) {
    console.error('[AUTH] Keychain clear failed:', errorText(error));
  }
}

/** As `clearRefreshToken`, but a refusal reaches the caller, for a flow that shows its outcome. */
export async function clearRefreshTokenOrThrow(): Promise<void> {
  if (!isDesktopHost()) return;
  await bounded('keychain clear', () => invoke('session_clear'));
}

export async function clearIdentityCache(): Promise<void> {
  if (!isDesktopHost()) return;
  try {
    await bounded('identity cache clear', () => invoke('clear_identity_cache'));
  } catch (error) {
    console.error('[AUTH] Identity cache clear failed:', errorText(error));
  }
}
