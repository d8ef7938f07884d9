// Who the dashboard's leaderboard calls are for: the user main's auth mirror names. The shell's
// auto-submit keeps it current; the session itself stays in the main window.
let current: string | null = null;

export function followLeaderboardUser(userId: string | null | undefined): void {
  current = userId ? userId : null;
}

export function leaderboardUserId(): string | null {
  return current;
}
