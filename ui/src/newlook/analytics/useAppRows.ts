// The raw app usage rows of a range, for views that place apps on a timeline.
import { getAppEntriesRange, type AppEntry } from '../../services/localDb/appUsage';
import { useIsTracking } from '../data/dataHooks';
import { APP_KINDS, LIVE_POLL_MS, rangeKey } from '../data/loaders';
import { useCachedQuery } from '../data/queryCache';
import { currentDayKey, type Range } from '../data/rangeAggregates';

export const APP_ROWS_PREFIX = 'nl-analytics:app-rows';

const NO_ROWS: AppEntry[] = [];

/** Null while loading or disabled; an empty list when the read failed and nothing was cached. */
export function useAppRows(range: Range, enabled = true): AppEntry[] | null {
  const tracking = useIsTracking();
  const { start, end } = range;
  const query = useCachedQuery(rangeKey(APP_ROWS_PREFIX, range), () => getAppEntriesRange({ startDate: start, endDate: end }), {
    kinds: APP_KINDS,
    pollMs: tracking && end >= currentDayKey() ? LIVE_POLL_MS : null,
    enabled,
  });
  if (!enabled) return null;
  if (query.data !== undefined) return query.data;
  return query.error !== null ? NO_ROWS : null;
}
