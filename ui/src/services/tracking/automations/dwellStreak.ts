// How long the person has stayed active in one app on one project, sample by sample.

import type { ActivityStatus } from '../activityStatus';
import { cutLabel } from './cutLabel';
import { isIgnoredSuggestionApp } from './suggestionVerdict';

export const SUGGEST_SAMPLE_SPACING_MS = 15_000;
export const SUGGEST_DWELL_MS = 180_000;
export const SUGGEST_STREAK_GAP_MS = 60_000;

export interface DwellStreak {
  appName: string;
  projectKey: string | null;
  dwellMs: number;
  lastSampleAtMs: number;
}

/** Idle time keeps the streak without adding to it; "away" or an ignored app ends it. */
export function nextDwellStreak(
  streak: DwellStreak | null,
  sample: { appName: string; projectKey: string | null; status: ActivityStatus; nowMs: number },
): DwellStreak | null {
  if (isIgnoredSuggestionApp(sample.appName) || sample.status === 'away') return null;
  if (streak && streak.appName === sample.appName && streak.projectKey === sample.projectKey) {
    const since = sample.nowMs - streak.lastSampleAtMs;
    if (since >= 0 && since <= SUGGEST_STREAK_GAP_MS) {
      return {
        ...streak,
        dwellMs: streak.dwellMs + (sample.status === 'active' ? since : 0),
        lastSampleAtMs: sample.nowMs,
      };
    }
  }
  return { appName: sample.appName, projectKey: sample.projectKey, dwellMs: 0, lastSampleAtMs: sample.nowMs };
}

const SHORT_APP_NAMES: Readonly<Record<string, string>> = {
  'visual studio code': 'VS Code',
  'vs code insiders': 'VS Code',
  'google chrome': 'Chrome',
  'microsoft edge': 'Edge',
  'brave browser': 'Brave',
  'file explorer': 'Explorer',
  'microsoft teams': 'Teams',
  'adobe photoshop': 'Photoshop',
};

export function suggestionAppLabel(appName: string): string {
  return cutLabel(SHORT_APP_NAMES[appName.toLowerCase()] ?? appName, 12);
}

export function suggestionProjectLabel(name: string): string {
  return cutLabel(name, 16);
}
