// The running program's version: the shell's, read once; the build's own when the shell can't say.
import { isDesktopHost, shellAppVersion } from '../../platform';
import { buildConfig } from '../buildConfig';

let cached: Promise<string> | null = null;

export function getAppVersion(): Promise<string> {
  if (!cached) {
    cached = (async () => {
      try {
        if (!isDesktopHost()) throw new Error('not inside the desktop shell');
        return await shellAppVersion();
      } catch (error) {
        console.warn('[APP_VERSION] Using the built-in version:', error);
        return buildConfig.version;
      }
    })();
  }
  return cached;
}

/** Tests start each case without a remembered version. */
export function resetAppVersionCache(): void {
  cached = null;
}
