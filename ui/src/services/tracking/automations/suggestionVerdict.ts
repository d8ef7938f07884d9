// Whether an app the person has dwelt in points so clearly at another project that switching is
// worth offering. First matching reason wins.

import { normalizeAppName } from '../appNames';

export const SUGGEST_HISTORY_SECONDS = 7_200;
export const SUGGEST_DOMINANT_SHARE = 0.7;
export const SUGGEST_CURRENT_PROJECT_SECONDS = 7_200;
export const SUGGEST_WORKFLOW_SHARE = 0.1;
export const SUGGEST_SHOWN_COOLDOWN_MS = 1_800_000;
export const SUGGEST_RECENTLY_LEFT_MS = 1_800_000;

export interface AppProjectAffinity {
  appSecondsByProject: ReadonlyArray<{ projectId: string | null; seconds: number }>;
  currentProjectSeconds: number;
}

export interface SuggestionInput {
  appName: string;
  nowMs: number;
  muted: readonly string[];
  lastShownAtMs: number | null;
  affinity: AppProjectAffinity;
  currentEntryProjectId: string | null;
  activeProjectId: string | null;
  projects: ReadonlyArray<{ id: string; status?: string | null }>;
  isSnoozed: (appName: string, projectId: string) => boolean;
  recentlyLeft: { projectId: string; atMs: number } | null;
}

export type SuggestionSkip =
  | 'ignored-app'
  | 'muted-app'
  | 'cooldown'
  | 'insufficient-history'
  | 'no-dominant-project'
  | 'already-on-project'
  | 'project-inactive'
  | 'snoozed'
  | 'recently-left'
  | 'current-project-new'
  | 'app-in-current-workflow';

export type SuggestionDecision = { kind: 'skip'; reason: SuggestionSkip } | { kind: 'suggest'; projectId: string; share: number };

const IGNORED_APPS = new Set(['', 'unknown', 'zendaro', 'window server', 'dock', 'loginwindow', 'lockapp', 'logonui']);
// The desktop itself is in front whenever no window is: it says nothing about the work.
const LINUX_DESKTOP_SHELLS = new Set(['gnome shell', 'gnome-shell', 'plasmashell', 'xfdesktop']);

export function isIgnoredSuggestionApp(appName: string): boolean {
  const key = appName.trim().toLowerCase();
  return IGNORED_APPS.has(key) || LINUX_DESKTOP_SHELLS.has(key);
}

/** The frontmost app's name as the segments store it. */
export function suggestionAppName(raw: string | null | undefined): string {
  return normalizeAppName((raw ?? '').trim());
}

export const currentProjectKey = (activeProjectId: string | null, currentEntryProjectId: string | null): string | null =>
  activeProjectId || currentEntryProjectId || null;

const skip = (reason: SuggestionSkip): SuggestionDecision => ({ kind: 'skip', reason });

/** The checks that need no history: the tick stops early on these before reading the affinity. */
export function preHistorySkip(input: Pick<SuggestionInput, 'appName' | 'muted' | 'lastShownAtMs' | 'nowMs'>): SuggestionSkip | null {
  if (isIgnoredSuggestionApp(input.appName)) return 'ignored-app';
  if (input.muted.includes(input.appName)) return 'muted-app';
  if (input.lastShownAtMs !== null && input.nowMs - input.lastShownAtMs < SUGGEST_SHOWN_COOLDOWN_MS) return 'cooldown';
  return null;
}

export function SuggestionVerdict(input: SuggestionInput): SuggestionDecision {
  const early = preHistorySkip(input);
  if (early) return skip(early);

  const rows = input.affinity.appSecondsByProject;
  const secondsOf = (value: number) => (Number.isFinite(value) && value > 0 ? value : 0);
  const total = rows.reduce((sum, row) => sum + secondsOf(row.seconds), 0);
  if (total < SUGGEST_HISTORY_SECONDS) return skip('insufficient-history');

  let top: { projectId: string | null; seconds: number } | null = null;
  for (const row of rows) if (!top || secondsOf(row.seconds) > top.seconds) top = { projectId: row.projectId, seconds: secondsOf(row.seconds) };
  const share = top ? top.seconds / total : 0;
  if (!top || top.projectId === null || share < SUGGEST_DOMINANT_SHARE) return skip('no-dominant-project');
  const target = top.projectId;

  if (target === input.currentEntryProjectId || target === input.activeProjectId) return skip('already-on-project');
  if (!input.projects.some((project) => project.id === target && project.status === 'active')) return skip('project-inactive');
  if (input.isSnoozed(input.appName, target)) return skip('snoozed');
  if (input.recentlyLeft && input.recentlyLeft.projectId === target && input.nowMs - input.recentlyLeft.atMs < SUGGEST_RECENTLY_LEFT_MS) {
    return skip('recently-left');
  }

  const currentSeconds = secondsOf(input.affinity.currentProjectSeconds);
  if (currentSeconds < SUGGEST_CURRENT_PROJECT_SECONDS) return skip('current-project-new');
  const key = currentProjectKey(input.activeProjectId, input.currentEntryProjectId);
  const onCurrent = rows.filter((row) => key !== null && row.projectId === key).reduce((sum, row) => sum + secondsOf(row.seconds), 0);
  if (onCurrent / currentSeconds >= SUGGEST_WORKFLOW_SHARE) return skip('app-in-current-workflow');

  return { kind: 'suggest', projectId: target, share };
}
