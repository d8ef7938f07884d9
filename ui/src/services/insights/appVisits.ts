// App visits of a range: which app came next on each day, whether it stayed on the same project
// (a supporting handoff) or moved to another (a context change), and the most frequent handoff.
import { addDaysToKey, dateKeyStartMs, toDateKey } from '../dateKeys';
import { appDisplayName, canonicalAppId } from '../timeline/apps';
import { UNASSIGNED_PROJECT_ID, type SessionRecord } from '../timeline/sessionAdapter';

export type VisitKind = 'start' | 'supporting' | 'context';

export interface AppVisit {
  app: string;
  name: string;
  iconKey?: string;
  context: string;
  minute: number;
  date: string;
  kind: VisitKind;
  previous: AppVisit | null;
}

/** The fields of a raw app usage row that the visits read. */
export interface VisitRow {
  time_entry_id: string;
  app_name: string;
  icon_key?: string | null;
  project_id?: string | null;
  start_time: string;
}

export interface HandoffSide {
  app: string;
  name: string;
  iconKey?: string;
}

export interface Handoff {
  from: HandoffSide;
  to: HandoffSide;
  count: number;
}

export interface VisitRange {
  start: string;
  end: string;
}

/** Visits in day order, each day's own visits in time order. */
export function appVisits(rows: readonly VisitRow[], range: VisitRange, records: readonly SessionRecord[] = []): AppVisit[] {
  const breaks = new Set(records.filter((record) => record.entryType === 'break').map((record) => record.entryId));
  const timed = rows
    .map((row) => ({ row, at: Date.parse(row.start_time) }))
    .filter(({ row, at }) => Number.isFinite(at) && !breaks.has(row.time_entry_id))
    .sort((a, b) => a.at - b.at);
  const days = new Map<string, AppVisit[]>();
  const canonical = new Map<string, string>();
  // The rows come in time order: a day's key and start are worked out once, when its first row comes.
  let date = '';
  let dayStart = Infinity;
  let dayEnd = -Infinity;
  for (const { row, at } of timed) {
    if (at < dayStart || at >= dayEnd) {
      date = toDateKey(new Date(at));
      dayStart = dateKeyStartMs(date);
      dayEnd = dateKeyStartMs(addDaysToKey(date, 1));
    }
    if (date < range.start || date > range.end) continue;
    let app = canonical.get(row.app_name);
    if (app === undefined) {
      app = canonicalAppId(row.app_name);
      canonical.set(row.app_name, app);
    }
    const context = row.project_id || UNASSIGNED_PROJECT_ID;
    let list = days.get(date);
    if (!list) {
      list = [];
      days.set(date, list);
    }
    const last = list[list.length - 1];
    // Window-title changes and split rows of one app on one project add nothing.
    if (last && last.app === app && last.context === context) continue;
    const previous = last ?? null;
    const visit: AppVisit = {
      app,
      name: appDisplayName(app, row.app_name),
      context,
      minute: Math.max(0, Math.round((at - dayStart) / 60_000)),
      date,
      kind: previous === null ? 'start' : previous.context === context ? 'supporting' : 'context',
      previous,
    };
    if (row.icon_key) visit.iconKey = row.icon_key;
    list.push(visit);
  }
  return [...days.keys()].sort().flatMap((date) => days.get(date)!);
}

const sideOf = (visit: AppVisit): HandoffSide => (visit.iconKey ? { app: visit.app, name: visit.name, iconKey: visit.iconKey } : { app: visit.app, name: visit.name });

/** The most frequent supporting pair (previous app → app); among equal counts the one met first. */
export function topHandoff(visits: readonly AppVisit[]): Handoff | null {
  const pairs = new Map<string, Handoff>();
  let best: Handoff | null = null;
  for (const visit of visits) {
    if (visit.kind !== 'supporting' || !visit.previous) continue;
    const key = `${visit.previous.app}\u0000${visit.app}`;
    let pair = pairs.get(key);
    if (!pair) {
      pair = { from: sideOf(visit.previous), to: sideOf(visit), count: 0 };
      pairs.set(key, pair);
    }
    pair.count += 1;
  }
  // Map iteration follows insertion, so the first pair met wins a tie.
  for (const pair of pairs.values()) if (!best || pair.count > best.count) best = pair;
  return best;
}
