// The window chrome a journey screen draws. macOS keeps its own traffic lights over a drag strip;
// on Linux (and Windows, whose custom frame is off in this build) the system decorations frame the
// window, so nothing is drawn.
import type { PlatformKind } from '../../platform';

export type ChromeKind = 'mac' | 'frame' | 'none';

export function chromeKindFor(platform: PlatformKind): ChromeKind {
  return platform === 'macos' ? 'mac' : 'none';
}
