// Runs a task and settles only once both it and a minimum time are done, so a screen that stands
// for the task never flashes past. Small and free of the kit so start-up code can import it.
import { SETUP_TIMES } from './setupScreenModel';

export interface MinimumTimeTimers {
  setTimeout: (run: () => void, ms: number) => unknown;
}
const globalTimers: MinimumTimeTimers = { setTimeout: (run, ms) => globalThis.setTimeout(run, ms) };

/** The task's result, or undefined once it failed (its error goes to `onError`, never thrown). */
export async function runWithMinimumTime<T>(
  task: () => Promise<T>,
  minimumMs: number = SETUP_TIMES.minimumShownMs,
  onError: (error: unknown) => void = () => undefined,
  timers: MinimumTimeTimers = globalTimers,
): Promise<T | undefined> {
  const waited = new Promise<void>((resolve) => timers.setTimeout(resolve, minimumMs));
  const ran = Promise.resolve()
    .then(task)
    .catch((error: unknown) => {
      onError(error);
      return undefined;
    });
  const [result] = await Promise.all([ran, waited]);
  return result;
}
