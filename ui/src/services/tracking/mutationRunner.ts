// One tracking change at a time. A change asked for while another runs is dropped, never queued:
// a queued second click would undo the first one a moment later.

export type MutationName = 'startTracking' | 'stopTracking' | 'startBreak' | 'setActiveProject' | 'idleDiscard';

export interface MutationRunner {
  run<T>(name: MutationName, work: () => Promise<T>): Promise<T | undefined>;
  inFlight(): boolean;
}

export function createMutationRunner(log: (line: string) => void = (line) => console.log('[TIME_TRACKING_CONTEXT]', line)): MutationRunner {
  let running = false;
  return {
    inFlight: () => running,
    async run(name, work) {
      if (running) {
        log(`${name} ignored \u2014 mutation already in flight.`);
        return undefined;
      }
      running = true;
      try {
        return await work();
      } finally {
        running = false;
      }
    },
  };
}
