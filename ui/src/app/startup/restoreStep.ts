// One bounded step of a start-up restore: its result, or null once it fails or runs out of time.
import { errorText } from '../../platform';
import { windowTimers, type StartupTimers } from './timers';

export const RESTORE_LIMITS = {
  cloudRestoreMs: 10000,
  syncFlushMs: 6000,
  localRefreshMs: 4000,
} as const;

export async function runRestoreStep<T>(
  name: string,
  operation: () => Promise<T>,
  limitMs: number,
  timers: StartupTimers = windowTimers,
): Promise<T | null> {
  console.info(`[APP] Startup restore: ${name} started`);
  let timer: number | undefined;
  try {
    const timeout = new Promise<never>((_, reject) => {
      timer = timers.setTimeout(() => reject(new Error(`${name} timed out after ${limitMs}ms`)), limitMs);
    });
    // The operation is not cancelled on a timeout; its late answer simply goes nowhere.
    const result = await Promise.race([Promise.resolve().then(operation), timeout]);
    console.info(`[APP] Startup restore: ${name} completed`);
    return result;
  } catch (error) {
    console.warn(`[APP] Startup restore: ${name} failed; continuing locally`, errorText(error));
    return null;
  } finally {
    if (timer !== undefined) timers.clearTimeout(timer);
  }
}
