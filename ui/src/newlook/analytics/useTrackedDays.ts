// The days of all time on which at least a quarter of an hour was actively tracked.
import { getTimeEntriesRange } from '../../services/localDb/timeEntries';
import { toDateKey } from '../../services/dateKeys';
import { entryParts, type SessionEntry } from '../../services/timeline/sessionAdapter';
import { useIsTracking } from '../data/dataHooks';
import { APP_KINDS } from '../data/loaders';
import { useCachedQuery } from '../data/queryCache';
import { currentDayKey } from '../data/rangeAggregates';

export const TRACKED_DAYS_PREFIX = 'nl-analytics:tracked-days';
export const TRACKED_DAY_MINUTES = 15;
export const TRACKED_DAYS_POLL_MS = 120_000;
/** The first day the all-time read asks for. */
export const ALL_TIME_START = '2000-01-01';
const ROUNDING = 1e-9;

/** Ascending day keys whose entries hold at least `thresholdMin` productive minutes. */
export function trackedDaysFrom(
  entries: readonly SessionEntry[],
  nowMs: number = Date.now(),
  thresholdMin = TRACKED_DAY_MINUTES,
): string[] {
  const minutes = new Map<string, number>();
  for (const entry of entries) {
    const startMs = entry.start_time ? Date.parse(entry.start_time) : NaN;
    if (!Number.isFinite(startMs)) continue;
    const parts = entryParts(entry, nowMs);
    if (!(parts.duration > 0)) continue;
    const day = entry.date_local || toDateKey(new Date(startMs));
    minutes.set(day, (minutes.get(day) ?? 0) + parts.productive / 60);
  }
  return [...minutes.entries()]
    .filter(([, total]) => total >= thresholdMin - ROUNDING)
    .map(([day]) => day)
    .sort();
}

export interface TrackedDays {
  /** Null while loading; empty after a failure. */
  dates: string[] | null;
}

export function useTrackedDays(): TrackedDays {
  const tracking = useIsTracking();
  const today = currentDayKey();
  const query = useCachedQuery(
    `${TRACKED_DAYS_PREFIX}:${today}`,
    async () => trackedDaysFrom(await getTimeEntriesRange(ALL_TIME_START, today), Date.now()),
    { kinds: APP_KINDS, pollMs: tracking ? TRACKED_DAYS_POLL_MS : null },
  );
  if (query.data !== undefined) return { dates: query.data };
  return { dates: query.error !== null ? [] : null };
}
