import type { PlatformKind, Rgba } from '../../platform';
import type { ResolvedTheme } from '../../services/theme';

/** Behind the dashboard and the main window's system screens. */
export function windowBackgroundColor(theme: ResolvedTheme, platform: PlatformKind): Rgba {
  if (theme === 'light') return [246, 241, 234, 255];
  return platform === 'macos' ? [31, 26, 22, 255] : [18, 13, 11, 255];
}

export const TRACKING_SCREEN_COLOR: Rgba = [17, 14, 12, 255];
export const TRANSPARENT: Rgba = [0, 0, 0, 0];
