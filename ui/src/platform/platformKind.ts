// Which desktop platform the page runs on, from what the navigator tells.
export type PlatformKind = 'macos' | 'windows' | 'linux' | 'unknown';

interface NavigatorLike {
  userAgent?: string;
  platform?: string;
  userAgentData?: { platform?: string };
}

const KINDS: readonly PlatformKind[] = ['macos', 'windows', 'linux'];

/** The desktop program's own word wins; otherwise the navigator's texts decide. */
export function detectPlatform(
  nav: NavigatorLike = globalThis.navigator ?? {},
  declared: unknown = (globalThis as { __ZENDARO__?: { platform?: unknown } }).__ZENDARO__?.platform,
): PlatformKind {
  if (typeof declared === 'string' && (KINDS as readonly string[]).includes(declared)) return declared as PlatformKind;
  const text = [nav.userAgentData?.platform ?? '', nav.platform ?? '', nav.userAgent ?? ''].join(' ').toLowerCase();
  if (text.includes('mac')) return 'macos';
  if (text.includes('win')) return 'windows';
  if (text.includes('linux')) return 'linux';
  return 'unknown';
}
