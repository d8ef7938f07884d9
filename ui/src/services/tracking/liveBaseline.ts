// The live counters every window shows: they tick smoothly between the clock's whole-second
// updates and never move backwards while one entry runs.
import type { ActivityStatus } from './activityStatus';

export interface LiveTotals {
  productive: number;
  idle: number;
  break: number;
}

export interface LiveBaseline extends LiveTotals {
  atMs: number;
  entryId: string | null;
  isTracking: boolean;
  activityStatus: ActivityStatus;
  templateBreakActive: boolean;
  /** A break entry or a focus break: live seconds go to break. */
  trackingBreak: boolean;
}

export interface LiveState {
  displayed: LiveTotals;
  entryId: string | null;
  isTracking: boolean;
  activityStatus: ActivityStatus;
  templateBreakActive: boolean;
  trackingBreak: boolean;
}

const wholeSecondsBetween = (fromMs: number, toMs: number) => Math.max(0, Math.floor((toMs - fromMs) / 1000));

/** Adds the whole seconds from the baseline's anchor to `atMs` to the part the baseline runs on. */
export function liveTotalsAt(baseline: LiveBaseline, atMs: number): LiveTotals {
  const totals = { productive: baseline.productive, idle: baseline.idle, break: baseline.break };
  if (!baseline.isTracking || !baseline.entryId) return totals;
  const seconds = wholeSecondsBetween(baseline.atMs, atMs);
  if (baseline.trackingBreak) totals.break += seconds;
  else if (baseline.activityStatus === 'active') totals.productive += seconds;
  else totals.idle += seconds;
  return totals;
}

export function rebaseLiveBaseline(previous: LiveBaseline | null, next: LiveState, nowMs: number): LiveBaseline {
  let totals = { ...next.displayed };
  if (previous && previous.isTracking && next.isTracking && previous.entryId !== null && previous.entryId === next.entryId) {
    const carried = liveTotalsAt(previous, nowMs);
    totals = {
      productive: Math.max(carried.productive, next.displayed.productive),
      idle: Math.max(carried.idle, next.displayed.idle),
      break: Math.max(carried.break, next.displayed.break),
    };
  }
  return {
    ...totals,
    atMs: nowMs,
    entryId: next.entryId,
    isTracking: next.isTracking,
    activityStatus: next.activityStatus,
    templateBreakActive: next.templateBreakActive,
    trackingBreak: next.trackingBreak,
  };
}
