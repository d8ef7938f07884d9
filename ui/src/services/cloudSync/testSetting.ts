// Only the test host's pages read this: the convergence suite turns the push's read-back of refused
// rows off to show that its check notices the divergence that follows.
import { isTestHost } from '../../platform';

export const TEST_SYNC_SETTING = '__ZENDARO_TEST_SYNC__';

export function readBackRefused(target: object = globalThis): boolean {
  if (!isTestHost()) return true;
  const setting = (target as Record<string, unknown>)[TEST_SYNC_SETTING];
  return !(typeof setting === 'object' && setting !== null && (setting as { readBackRefused?: unknown }).readBackRefused === false);
}
