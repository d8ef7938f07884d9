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
  anyApp: 'Any program on this computer',
  pathPlaceholder: '/usr/bin/… or an app’s .desktop file',
  nameRequired: 'App name is required.',
  chooseFailed: 'Unable to choose an app.',
  desktopOnly: 'App picking is available only in the desktop app.',
} as const;
