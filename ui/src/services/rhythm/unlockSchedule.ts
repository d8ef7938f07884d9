// On which tracked day of all time each card of the rhythm page opens.
export interface UnlockEntry {
  id: string;
  day: number;
  title: string;
  unlocked: boolean;
  remaining: number;
  progress: number;
  /** "Unlocks after 1 more tracked day" or "Unlocks in N tracked days". */
  text: string;
}

export const UNLOCK_CARDS: ReadonlyArray<{ id: string; day: number; title: string; needsGuess?: boolean }> = [
  { id: 'apps', day: 1, title: 'Most used apps' },
  { id: 'week', day: 1, title: 'Your week at a glance' },
  { id: 'hours', day: 2, title: 'Start and wrap-up' },
  { id: 'stretch', day: 3, title: 'Longest stretch' },
  { id: 'breaks', day: 4, title: 'Break rhythm' },
  { id: 'ritual', day: 5, title: 'Your first hour' },
  { id: 'context', day: 6, title: 'Context changes' },
  { id: 'portrait', day: 7, title: 'Your portrait name' },
  { id: 'peak', day: 7, title: 'Peak time' },
  { id: 'projects', day: 8, title: 'Your main project' },
  { id: 'weekday', day: 10, title: 'Busiest weekday' },
  { id: 'notes', day: 12, title: 'Notes you keep' },
  { id: 'guess', day: 14, title: 'Measured against your plan', needsGuess: true },
];

export function unlockText(remaining: number): string {
  return remaining === 1 ? 'Unlocks after 1 more tracked day' : `Unlocks in ${remaining} tracked days`;
}

export function unlockSchedule(trackedAll: number, hasGuess: boolean): UnlockEntry[] {
  const count = Number.isFinite(trackedAll) ? Math.max(0, Math.floor(trackedAll)) : 0;
  return UNLOCK_CARDS.filter((card) => !card.needsGuess || hasGuess).map(({ id, day, title }) => {
    const remaining = Math.max(0, day - count);
    return { id, day, title, unlocked: count >= day, remaining, progress: Math.min(1, count / day), text: unlockText(remaining) };
  });
}

/** The first card still locked, or null once everything is open. */
export const nextUnlock = (schedule: readonly UnlockEntry[]): UnlockEntry | null => schedule.find((entry) => !entry.unlocked) ?? null;
