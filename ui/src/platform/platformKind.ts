// Which desktop platform the page runs on, from what the navigator tells.
export type PlatformKind = 'macos' | 'windows' | 'linux' | 'unknown';

interface NavigatorLike {
  userAgent?: string;
  platform?: string;
  userAgentData?: { platform?: string };
}

export function detectPlatform(nav: NavigatorLike = globalThis.navigator ?? {}): PlatformKind {
  const text = [nav.userAgentData?.platform ?? '', nav.platform ?? '', nav.userAgent ?? ''].join(' ').toLowerCase();
  if (text.includes('mac')) return 'macos';
  if (text.includes('win')) return 'windows';
  if (text.includes('linux')) return 'linux';
  return 'unknown';
}
