// The end-to-end suite drives a few app services directly where no screen offers them yet. Only
// the test host's pages get them; the desktop program's pages never do.
import { isTestHost } from '../../platform';
import { setThemePreference } from '../../services/theme';

export const TEST_HOST_HOOKS = '__zendaroTestHost';

export function exposeTestHostHooks(target: object = window): void {
  if (!isTestHost() || TEST_HOST_HOOKS in target) return;
  const oauthLandingHtml = async () => (await import('../../services/oauthLanding')).buildOAuthLandingHtml();
  Object.defineProperty(target, TEST_HOST_HOOKS, { value: Object.freeze({ setThemePreference, oauthLandingHtml }) });
}
