// Today's seconds per project for the popup's list: the closed entries read from the store, plus
// the running entry's share of the live day total.

import { useEffect, useRef, useState } from 'react';
import { listenDataChanged } from '../services/dataChanged';
import type { TimeEntry } from '../services/localDb';

export const PROJECT_TIMES_FAILED_LOG = '[Popup] Could not read project times today';

export interface LiveFigures {
  isTracking: boolean;
  runningEntryId: string | null;
  liveTotalSeconds: number;
}

const nonNegative = (n: number) => (Number.isFinite(n) ? Math.max(0, n) : 0);

export function projectTotalsFromEntries(entries: readonly TimeEntry[], live: LiveFigures): Record<string, number> {
  const totals: Record<string, number> = {};
  let closed = 0;
  let running: TimeEntry | null = null;
  for (const entry of entries) {
    if (live.isTracking && entry.id === live.runningEntryId) running = entry;
    if (entry.is_active || !entry.end_time) continue;
    const seconds = nonNegative(
      typeof entry.duration === 'number' ? entry.duration : (entry.productive_time || 0) + (entry.idle_time || 0) + (entry.break_time || 0),
    );
    closed += seconds;
    if (entry.project_id) totals[entry.project_id] = (totals[entry.project_id] ?? 0) + seconds;
  }
  if (running?.project_id) {
    totals[running.project_id] = (totals[running.project_id] ?? 0) + nonNegative(live.liveTotalSeconds - closed);
  }
  return totals;
}

function localDate(ms: number): string {
  const d = new Date(Number.isFinite(ms) && ms > 0 ? ms : Date.now());
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
}

export function projectTotalsKey(profileId: string | null | undefined, lastTickMs: number): string {
  return `${profileId ?? ''}:${localDate(lastTickMs)}`;
}

export interface PopupProjectTotalsInput extends LiveFigures {
  enabled: boolean;
  profileId: string | null | undefined;
  lastTickMs: number;
  readToday(): Promise<TimeEntry[]>;
}

/** Reads again on a new key, entry or tracking flag and on a change of entries or projects. */
export function usePopupProjectTotals(input: PopupProjectTotalsInput): Record<string, number> {
  const { enabled, profileId, lastTickMs, isTracking, runningEntryId, readToday } = input;
  const key = projectTotalsKey(profileId, lastTickMs);
  const [read, setRead] = useState<{ key: string; entries: TimeEntry[] } | null>(null);
  const [changes, setChanges] = useState(0);
  const sequence = useRef(0);
  const readRef = useRef(readToday);
  readRef.current = readToday;

  useEffect(() => {
    if (!enabled) return;
    return listenDataChanged(() => setChanges((n) => n + 1), ['time-entries', 'projects']);
  }, [enabled]);

  useEffect(() => {
    if (!enabled) return;
    const mine = ++sequence.current;
    readRef
      .current()
      .then((entries) => {
        // Only the newest read counts; an older one may answer after it.
        if (mine === sequence.current) setRead({ key, entries });
      })
      .catch((error: unknown) => console.warn(PROJECT_TIMES_FAILED_LOG, error));
  }, [enabled, key, runningEntryId, isTracking, changes]);

  if (!enabled || !read || read.key !== key) return {};
  return projectTotalsFromEntries(read.entries, input);
}
