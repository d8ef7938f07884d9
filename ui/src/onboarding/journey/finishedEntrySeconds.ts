// The seconds a finished practice entry counted, looked up among the last 30 days' entries.

export interface EntryLike {
  id: string;
  is_active?: boolean;
  end_time?: string | null;
  duration?: number | null;
}

const DAYS_BACK = 30;

function localDayKey(date: Date): string {
  const month = String(date.getMonth() + 1).padStart(2, '0');
  const day = String(date.getDate()).padStart(2, '0');
  return `${date.getFullYear()}-${month}-${day}`;
}

/** The range's first and last local day keys: today and the 30 days before it (at local noon, so no DST slip). */
export function practiceLookupRange(now: Date): { start: string; end: string } {
  const noon = new Date(now.getFullYear(), now.getMonth(), now.getDate(), 12);
  const start = new Date(noon);
  start.setDate(start.getDate() - DAYS_BACK);
  return { start: localDayKey(start), end: localDayKey(noon) };
}

/** null when the entry is absent, still running or has no numeric duration; else its duration, at least 0. */
export async function finishedEntrySeconds(
  entryId: string,
  { getTimeEntriesRange, now = () => new Date() }: {
    getTimeEntriesRange: (start: string, end: string) => Promise<readonly EntryLike[]>;
    now?: () => Date;
  },
): Promise<number | null> {
  const { start, end } = practiceLookupRange(now());
  const entry = (await getTimeEntriesRange(start, end)).find((item) => item.id === entryId);
  if (!entry || entry.is_active === true) return null;
  if (typeof entry.duration !== 'number' || !Number.isFinite(entry.duration)) return null;
  return Math.max(0, entry.duration);
}
