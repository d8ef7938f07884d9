// The small chip over the popup that reports a background restore, and what it counts.
export type SyncChipState =
  | { phase: 'idle' }
  | { phase: 'syncing'; startedAt: number }
  | { phase: 'done'; startedAt: number; finishedAt: number; changes: number; reachedCloud: boolean };

export interface SyncChipView {
  visible: boolean;
  tone: 'busy' | 'done';
  label: string;
}

export const SYNC_CHIP_TIMES = { showAfterMs: 700, changesStayMs: 2600, upToDateStayMs: 1400 } as const;

const countFormat = new Intl.NumberFormat('en-US');

/** When a finished restore's chip goes away; null when it never shows. */
function doneEnd(state: Extract<SyncChipState, { phase: 'done' }>): number | null {
  if (!state.reachedCloud) return null;
  if (state.changes > 0) return state.finishedAt + SYNC_CHIP_TIMES.changesStayMs;
  if (state.finishedAt - state.startedAt >= SYNC_CHIP_TIMES.showAfterMs) return state.finishedAt + SYNC_CHIP_TIMES.upToDateStayMs;
  return null;
}

export function syncChipView(state: SyncChipState, now: number): SyncChipView | null {
  switch (state.phase) {
    case 'idle':
      return null;
    case 'syncing':
      return { visible: now - state.startedAt >= SYNC_CHIP_TIMES.showAfterMs, tone: 'busy', label: 'Syncing' };
    case 'done': {
      if (!state.reachedCloud) return { visible: false, tone: 'busy', label: 'Syncing' };
      const end = doneEnd(state);
      const label =
        state.changes > 0
          ? `${countFormat.format(state.changes)} ${state.changes === 1 ? 'change' : 'changes'} synced`
          : 'Up to date';
      return { visible: end !== null && now < end, tone: 'done', label };
    }
  }
}

/** The next instant at which the view changes, or null when it no longer does. */
export function syncChipNextChange(state: SyncChipState, now: number): number | null {
  if (state.phase === 'syncing') {
    const shows = state.startedAt + SYNC_CHIP_TIMES.showAfterMs;
    return now < shows ? shows : null;
  }
  if (state.phase === 'done') {
    const end = doneEnd(state);
    return end !== null && now < end ? end : null;
  }
  return null;
}

export interface CloudPullSummary {
  batches?: Array<{ entity_type?: string; applied_count?: number; deleted_count?: number }>;
}

const count = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

/** Profile batches are the restore's own bookkeeping, not changes the person made. */
export function countSyncedChanges(summary: CloudPullSummary | null | undefined): number {
  if (!summary || !Array.isArray(summary.batches)) return 0;
  return summary.batches.reduce(
    (sum, batch) => (batch?.entity_type === 'profile' ? sum : sum + count(batch?.applied_count) + count(batch?.deleted_count)),
    0,
  );
}
