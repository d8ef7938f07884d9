// What one person declined, kept per user in local storage: muted apps, snoozed app/project pairs
// and when a suggestion was last shown.

export const SUGGEST_SNOOZE_MS = 28_800_000;
export const SUGGEST_MAX_SNOOZES = 200;
export const SUGGEST_MAX_MUTED = 100;

export interface PrefsStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export const pairKey = (appName: string, projectId: string) => `${appName}::${projectId}`;

function browserStorage(): PrefsStorage | null {
  try {
    return typeof window === 'undefined' ? null : window.localStorage;
  } catch {
    return null;
  }
}

export class AppSuggestionPrefs {
  constructor(
    private readonly userId: string | null,
    private readonly storage: PrefsStorage | null = browserStorage(),
    private readonly now: () => number = Date.now,
  ) {}

  private key(name: string): string {
    return `zendaro:app-suggest:${this.userId}:${name}`;
  }

  private read(name: string): unknown {
    if (!this.userId || !this.storage) return undefined;
    try {
      const raw = this.storage.getItem(this.key(name));
      return raw === null ? undefined : JSON.parse(raw);
    } catch {
      return undefined;
    }
  }

  private write(name: string, value: unknown): void {
    if (!this.userId || !this.storage) return;
    try {
      this.storage.setItem(this.key(name), JSON.stringify(value));
    } catch {
      // A full or refused storage only forgets the preference.
    }
  }

  muted(): string[] {
    const value = this.read('muted');
    return Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : [];
  }

  mute(appName: string): void {
    const muted = this.muted();
    if (muted.includes(appName)) return;
    this.write('muted', [...muted, appName].slice(-SUGGEST_MAX_MUTED));
  }

  private prunedSnoozes(value: unknown): Record<string, number> {
    if (!value || typeof value !== 'object' || Array.isArray(value)) return {};
    const now = this.now();
    const live = Object.entries(value as Record<string, unknown>).filter(
      (entry): entry is [string, number] => typeof entry[1] === 'number' && Number.isFinite(entry[1]) && entry[1] >= now,
    );
    live.sort((a, b) => b[1] - a[1]);
    return Object.fromEntries(live.slice(0, SUGGEST_MAX_SNOOZES));
  }

  snoozes(): Record<string, number> {
    return this.prunedSnoozes(this.read('snoozes'));
  }

  snooze(appName: string, projectId: string, untilMs = this.now() + SUGGEST_SNOOZE_MS): void {
    this.write('snoozes', this.prunedSnoozes({ ...this.snoozes(), [pairKey(appName, projectId)]: untilMs }));
  }

  isSnoozed(appName: string, projectId: string): boolean {
    return (this.snoozes()[pairKey(appName, projectId)] ?? -Infinity) > this.now();
  }

  lastShownAtMs(): number | null {
    const value = this.read('last-shown');
    return typeof value === 'number' && Number.isFinite(value) ? value : null;
  }

  markShown(atMs = this.now()): void {
    this.write('last-shown', atMs);
  }
}
