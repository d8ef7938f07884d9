// This device's leaderboard marks, per hosted account: whether the person has joined (which only
// decides whether the hourly submission runs) and when a submission was last tried.

export const LEADERBOARD_STORAGE_PREFIX = 'zendaro:leaderboard:';

const joinedKey = (userId: string) => `${LEADERBOARD_STORAGE_PREFIX}${userId}:joined`;
const submittedKey = (userId: string) => `${LEADERBOARD_STORAGE_PREFIX}${userId}:submitted-at`;

// Storage that is missing or refuses reads as empty, and writes to it are dropped.
function read(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function write(key: string, value: string | null): void {
  try {
    if (value === null) window.localStorage.removeItem(key);
    else window.localStorage.setItem(key, value);
  } catch {
    // Nothing to do: the next read answers as if it was never written.
  }
}

let changes = 0;
const listeners = new Set<() => void>();

/** Counts this window's changes of a joined flag; another window's show at the next read. */
export function leaderboardJoinedVersion(): number {
  return changes;
}

export function subscribeLeaderboardJoined(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

function changed(): void {
  changes += 1;
  for (const listener of [...listeners]) listener();
}

export function readLeaderboardJoined(userId: string | null | undefined): boolean {
  return Boolean(userId) && read(joinedKey(userId as string)) === '1';
}

/** Writes only a change; not joined also forgets the last submission time. */
export function writeLeaderboardJoined(userId: string | null | undefined, joined: boolean): void {
  if (!userId || readLeaderboardJoined(userId) === joined) return;
  write(joinedKey(userId), joined ? '1' : null);
  if (!joined) write(submittedKey(userId), null);
  changed();
}

/** Epoch milliseconds of the last submission attempt, or null when none is stored or it is unreadable. */
export function readLeaderboardSubmittedAt(userId: string | null | undefined): number | null {
  if (!userId) return null;
  const text = read(submittedKey(userId));
  if (text === null || !/^\d+$/.test(text.trim())) return null;
  const value = Number(text);
  return Number.isSafeInteger(value) ? value : null;
}

export function writeLeaderboardSubmittedAt(userId: string | null | undefined, ms: number | null): void {
  if (!userId) return;
  write(submittedKey(userId), ms === null ? null : String(Math.round(ms)));
}
