import type { PlatformKind, Size } from '../../platform';

const FACTORS: Record<string, number> = { s: 0.9, m: 1, l: 1.12 };

/** The tracking popup's fixed size for the per-device size preference. */
export function popupSize(platform: PlatformKind, preference: string): Size {
  const base = platform === 'macos' ? { width: 336, height: 618 } : { width: 372, height: 614 };
  const factor = FACTORS[preference] ?? 1;
  return { width: Math.round(base.width * factor), height: Math.round(base.height * factor) };
}
