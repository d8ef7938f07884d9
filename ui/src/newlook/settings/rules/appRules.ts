// How the Autopilot editor names and shows applications.

/** Names compare trimmed, lower-cased, without a final ".exe" or ".app". */
export function appNameKey(name: string): string {
  return name.trim().toLowerCase().replace(/\.(exe|app)$/, '');
}

function segments(path: string): string[] {
  return path.split(/[\\/]+/).filter((part) => part !== '');
}

/** The last two segments of a path, joined by " › ". */
export function rulePathLabel(path: string | null | undefined): string {
  if (!path || path.trim() === '') return 'Matches the app by name';
  return segments(path).slice(-2).join(' › ');
}

/** A picked file's name without a final ".exe" or ".app". */
export function nameFromPath(path: string): string {
  const last = segments(path).pop() ?? '';
  return last.replace(/\.(exe|app)$/i, '');
}

/** The rule's name: the trimmed name, else the path's last segment; null when both are empty. */
export function ruleName(name: string, path: string | null | undefined): string | null {
  const trimmed = name.trim();
  if (trimmed !== '') return trimmed;
  const last = path ? segments(path).pop() ?? '' : '';
  return last.trim() === '' ? null : last;
}

export const RULE_TEXTS = {
  loadFailed: 'Unable to load rules.',
  createFailed: 'Unable to create rule.',
  saveFailed: 'Unable to save rule.',
  deleteFailed: 'Unable to delete rule.',
  anyApp: 'Any program on this computer',
  pathPlaceholder: '/usr/bin/… or an app’s .desktop file',
  nameRequired: 'App name is required.',
  chooseFailed: 'Unable to choose an app.',
  desktopOnly: 'App picking is available only in the desktop app.',
} as const;

/** Today's tracked time of an app, at least one minute: "1h 5m", "2h", "25m", then " today". */
export function todayTimeText(minutes: number): string {
  const whole = Math.max(1, Math.round(Number.isFinite(minutes) ? minutes : 0));
  const hours = Math.floor(whole / 60);
  const rest = whole % 60;
  const text = hours === 0 ? `${rest}m` : rest === 0 ? `${hours}h` : `${hours}h ${rest}m`;
  return `${text} today`;
}

/** A rule's mark without an icon: the name's first two characters, or "?". */
export function ruleInitials(name: string): string {
  const trimmed = name.trim();
  return trimmed === '' ? '?' : Array.from(trimmed).slice(0, 2).join('');
}
