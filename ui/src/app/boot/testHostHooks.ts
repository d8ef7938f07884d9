// The end-to-end suite drives a few app services directly where no screen offers them yet. Only
// the test host's pages get them; the desktop program's pages never do.
import { isTestHost } from '../../platform';
import { setThemePreference } from '../../services/theme';

export const TEST_HOST_HOOKS = '__zendaroTestHost';

export function exposeTestHostHooks(target: object = window): void {
  if (!isTestHost() || TEST_HOST_HOOKS in target) return;
  const oauthLandingHtml = async () => (await import('../../services/oauthLanding')).buildOAuthLandingHtml();
  const updater = () => import('../../services/updater');
  // The dashboard's update row and bell come later; until then a test follows the updater here.
  const updates = {
    updateState: async () => (await updater()).getUpdateState(),
    followUpdates: async () => void (await updater()).subscribeUpdateState(() => undefined, { crossWindow: true }),
    requestUpdateCheck: async () => (await updater()).requestUpdateCheck(),
    requestUpdateRestart: async () => (await updater()).requestUpdateRestart(),
  };
  Object.defineProperty(target, TEST_HOST_HOOKS, { value: Object.freeze({ setThemePreference, oauthLandingHtml, ...updates }) });
}
