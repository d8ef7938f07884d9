// The command palette's list, filter and selection rules.
import type { PlatformKind } from '../../platform';
import type { ProjectRecord } from '../data/projectModel';

export interface PaletteCommand {
  id: string;
  group: string;
  icon: string;
  label: string;
  hint?: string;
  color?: string;
  run: () => void;
}

export interface PaletteContext {
  platform: PlatformKind;
  tracking: boolean;
  onBreak: boolean;
  project: ProjectRecord;
  projects: readonly ProjectRecord[];
  theme: 'light' | 'dark';
  devTools: boolean;
  toggleTracking: () => void;
  toggleBreak: () => void;
  openNote: () => void;
  switchProject: (id: string) => void;
  navigate: (route: string) => void;
  setTheme: (theme: 'light' | 'dark') => void;
  openSettings: (tab: string) => void;
}

export const ACCOUNT_ITEM = 'Account settings';

export function shortcutHint(platform: PlatformKind): string {
  return platform === 'macos' ? '⌥ ⇧ ⌘ L' : 'Ctrl Alt Shift L';
}

export function paletteCommands(c: PaletteContext): PaletteCommand[] {
  const list: PaletteCommand[] = [];
  const add = (group: string, id: string, icon: string, label: string, run: () => void, extra: Partial<PaletteCommand> = {}) =>
    list.push({ id, group, icon, label, run, ...extra });
  add('Tracking', 'toggle', c.tracking ? 'circle-stop' : 'play', `${c.tracking ? 'Stop tracking ' : 'Start tracking '}${c.project.name}`, c.toggleTracking, {
    hint: shortcutHint(c.platform),
  });
  if (c.tracking) add('Tracking', 'break', 'coffee', c.onBreak ? 'End the break' : 'Take a break', c.toggleBreak);
  add('Tracking', 'note', 'sticky-note', 'Add a note to now', c.openNote);
  for (const p of c.projects) {
    if (p.appStatus !== 'active' || p.id === c.project.id) continue;
    add('Switch project', `project-${p.id}`, 'folder', `Switch to ${p.name}`, () => c.switchProject(p.id), { color: p.color });
  }
  const pages: Array<[string, string, string]> = [
    ['Dashboard', 'dashboard', 'layout-dashboard'],
    ['Calendar', 'calendar', 'calendar'],
    ['Time reports', 'reports', 'chart-no-axes-column-increasing'],
    ['Focus & productivity', 'analytics', 'target'],
    ['Your rhythm', 'rhythm', 'activity'],
    ['Projects', 'projects', 'folder'],
    ['Leaderboard', 'leaderboard', 'award'],
    ['Desktop widget', 'widget', 'monitor'],
  ];
  for (const [label, route, icon] of pages) add('Go to', `go-${route}`, icon, label, () => c.navigate(route));
  const other = c.theme === 'dark' ? 'light' : 'dark';
  add('Preferences', 'theme', other === 'dark' ? 'moon' : 'sun', `Switch to ${other}`, () => c.setTheme(other));
  add('Preferences', 'settings', 'settings', 'Settings', () => c.openSettings('general'));
  add('Preferences', 'account', 'user-round', ACCOUNT_ITEM, () => c.openSettings('account'));
  add('Help', 'feedback', 'message-square-text', 'Send feedback', () => c.openSettings('help#feedback'));
  add('Help', 'whats-new', 'sparkles', "What's new", () => c.openSettings('help#whats-new'));
  if (c.devTools) {
    add('Developer', 'debug', 'gauge', 'Diagnostics', () => c.navigate('debug'));
    add('Developer', 'charts-lab', 'chart', 'Charts Lab', () => c.navigate('charts-lab'));
    add('Developer', 'candle-lab', 'flame', 'Zendaro Lab', () => c.navigate('candle-lab'));
  }
  return list;
}

export function filterCommands(list: readonly PaletteCommand[], query: string): PaletteCommand[] {
  const q = query.trim().toLowerCase();
  if (!q) return [...list];
  return list.filter((c) => c.label.toLowerCase().includes(q) || c.group.toLowerCase().includes(q));
}

export function clampSelection(index: number, length: number): number {
  if (length <= 0) return 0;
  return Math.min(Math.max(index, 0), length - 1);
}
