// Each kind takes its lines in turn: one counter per kind, in memory, so a reload starts afresh.

export type MomentRotation = (kind: string) => number;

/** A fresh set of counters: each call answers the kind's counter, then counts one up. */
export function createMomentRotation(): MomentRotation {
  const counters = new Map<string, number>();
  return (kind) => {
    const n = counters.get(kind) ?? 0;
    counters.set(kind, n + 1);
    return n;
  };
}

/** The main window's counters, shared by the rules, the coach and the automations. */
export const momentRotation: MomentRotation = createMomentRotation();
