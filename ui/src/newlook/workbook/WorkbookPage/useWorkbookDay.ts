// One day's reads for the workbook: the four reads run together, every load takes a sequence
// number so only the latest answer is kept, and background reloads asked for while a load runs
// collapse into one that follows it.
import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../../../platform';
import { addDaysToKey } from '../../../services/dateKeys';
import { listenDataChanged } from '../../../services/dataChanged';
import { getAppEntriesRange, getAppIconsDir, getTimeEntriesRange, type AppEntry, type TimeEntry } from '../../../services/localDb';
import { getWorkbookNotesRange, type WorkbookNote } from '../../../services/workbookNotes';

export const TRACKING_RELOAD_DELAY_MS = 1200;
export const LIVE_RELOAD_EVERY_MS = 30_000;
export const WORKBOOK_KINDS = ['time-entries', 'projects', 'workbook-notes'] as const;
export const LOAD_ERROR_TEXT = "Couldn't load this day.";

export interface LoadedDay {
  dayKey: string;
  entries: TimeEntry[];
  segments: AppEntry[];
  notes: WorkbookNote[];
  iconsDir: string | null;
}

export interface WorkbookDayOptions {
  /** Whether tracking, the current entry's id and its start: a change reloads after a pause. */
  trackingSignature: string;
  /** Tracking while today is shown: reload every 30 s. */
  liveToday: boolean;
  refreshProjects?: () => unknown;
  /** Called after every finished load, kept or not (the page's clock follows it). */
  onLoaded?: () => void;
}

export interface WorkbookDayState {
  data: LoadedDay | null;
  loading: boolean;
  refreshing: boolean;
  error: string;
  /** Edits the kept notes in place (a save or a delete shows before the reload). */
  setNotes: (change: (notes: WorkbookNote[]) => WorkbookNote[]) => void;
  requestReload: () => void;
}

async function readDay(dayKey: string): Promise<LoadedDay> {
  const [entries, segments, notes, iconsDir] = await Promise.all([
    getTimeEntriesRange(dayKey, dayKey),
    // Segments of sessions crossing midnight are stored under the neighbouring days.
    getAppEntriesRange({ startDate: addDaysToKey(dayKey, -1), endDate: addDaysToKey(dayKey, 1) }),
    getWorkbookNotesRange(dayKey, dayKey),
    getAppIconsDir(),
  ]);
  return { dayKey, entries, segments, notes, iconsDir };
}

export function useWorkbookDay(dayKey: string, options: WorkbookDayOptions): WorkbookDayState {
  const [data, setData] = useState<LoadedDay | null>(null);
  const [loading, setLoading] = useState(false);
  const [refreshing, setRefreshing] = useState(false);
  const [error, setError] = useState('');

  const seq = useRef(0);
  const running = useRef(false);
  const pending = useRef(false);
  const loadedDay = useRef<string | null>(null);
  const selected = useRef(dayKey);
  selected.current = dayKey;
  const opts = useRef(options);
  opts.current = options;
  const alive = useRef(true);

  const load = useCallback((day: string) => {
    const mine = ++seq.current;
    running.current = true;
    const background = loadedDay.current === day;
    if (background) setRefreshing(true);
    else setLoading(true);
    readDay(day).then(
      (result) => {
        if (!alive.current || mine !== seq.current) return;
        loadedDay.current = day;
        setData(result);
        setError('');
      },
      (failure: unknown) => {
        console.error('[WORKBOOK] Unable to load day:', errorText(failure));
        if (alive.current && mine === seq.current) setError(LOAD_ERROR_TEXT);
      },
    ).finally(() => {
      if (!alive.current) return;
      opts.current.onLoaded?.();
      if (mine !== seq.current) return;
      running.current = false;
      setLoading(false);
      setRefreshing(false);
      if (pending.current) {
        pending.current = false;
        load(selected.current);
      }
    });
  }, []);

  const requestReload = useCallback(() => {
    if (running.current) pending.current = true;
    else load(selected.current);
  }, [load]);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  useEffect(() => {
    load(dayKey);
  }, [dayKey, load]);

  useEffect(
    () =>
      listenDataChanged((kind) => {
        if (kind === 'projects') void Promise.resolve(opts.current.refreshProjects?.()).catch(() => undefined);
        requestReload();
      }, WORKBOOK_KINDS),
    [requestReload],
  );

  const firstSignature = useRef(true);
  useEffect(() => {
    if (firstSignature.current) {
      firstSignature.current = false;
      return undefined;
    }
    const timer = setTimeout(requestReload, TRACKING_RELOAD_DELAY_MS);
    return () => clearTimeout(timer);
  }, [options.trackingSignature, requestReload]);

  useEffect(() => {
    if (!options.liveToday) return undefined;
    const timer = setInterval(requestReload, LIVE_RELOAD_EVERY_MS);
    return () => clearInterval(timer);
  }, [options.liveToday, requestReload]);

  const setNotes = useCallback((change: (notes: WorkbookNote[]) => WorkbookNote[]) => {
    setData((current) => (current ? { ...current, notes: change(current.notes) } : current));
  }, []);

  return { data, loading, refreshing, error, setNotes, requestReload };
}
