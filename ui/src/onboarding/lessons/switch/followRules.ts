// What the switch lesson caught while the person was away: a small state machine fed by the
// window's focus and the frontmost-app samples, kept by the journey across visits of the step.
import { isIgnoredSuggestionApp } from '../../../services/tracking/automations/suggestionVerdict';
import { normalizeAppName } from '../../../services/tracking/appNames';
import { glyphAddress } from '../../../widget/cards/glyph';

export const PRACTICE_SECONDS = 15;
export const SHORTEST_TRIP_MS = 2000;
export const SAMPLE_EVERY_MS = 1000;
export const ROWS_SHOWN = 4;
export const ICON_RETRY_MS = 4000;
export const TOAST_MS = 2800;
export const ANOTHER_APP = 'Another app';

export const DOCK_APPS: readonly { name: string; mark: string }[] = [
  { name: 'VS Code', mark: 'vscode' },
  { name: 'Figma', mark: 'figma' },
  { name: 'Chrome', mark: 'chrome' },
  { name: 'Slack', mark: 'slack' },
  { name: 'Notion', mark: 'notion' },
];

export interface Visit {
  app: string;
  from: number;
  to: number;
}

export interface Trip {
  id: number;
  leftAt: number;
  current: { app: string; since: number } | null;
  visits: Visit[];
  sampled: boolean;
  named: boolean;
}

export interface CaughtEntry {
  app: string;
  ms: number;
  known: boolean;
  /** The app logo id of a pick made inside the window. */
  mark: string | null;
}

export interface LastTrip {
  leftAt: number;
  backAt: number;
  awayMs: number;
  apps: CaughtEntry[];
}

export interface Pick {
  name: string;
  mark: string;
  since: number;
}

export interface FollowState {
  away: Trip | null;
  apps: CaughtEntry[];
  lastTrip: LastTrip | null;
  trips: number;
  picked: Pick | null;
  /** The id the next trip takes, so a late sample of an earlier trip is told apart. */
  nextTrip: number;
}

export type FollowEvent =
  | { type: 'leave'; at: number }
  | { type: 'pick'; at: number; name: string; mark: string }
  | { type: 'sample'; at: number; trip: number; app: string | null }
  | { type: 'return'; at: number }
  | { type: 'cancel'; at: number }
  /** The lesson opens again: a trip left open by an earlier visit is dropped. */
  | { type: 'reopen' };

export const EMPTY_FOLLOW: FollowState = { away: null, apps: [], lastTrip: null, trips: 0, picked: null, nextTrip: 1 };

/** The app a sample names: its display name, or null when it names nothing or something that is not work. */
export function sampledApp(raw: string | null | undefined): { named: boolean; app: string | null } {
  const name = normalizeAppName(typeof raw === 'string' ? raw.trim() : '');
  if (name === '') return { named: false, app: null };
  return { named: true, app: isIgnoredSuggestionApp(name) ? null : name };
}

function closePick(state: FollowState, at: number): FollowState {
  const pick = state.picked;
  if (!pick) return state;
  const entry: CaughtEntry = { app: pick.name, ms: Math.max(0, at - pick.since), known: true, mark: pick.mark };
  return { ...state, picked: null, apps: [...state.apps, entry] };
}

function closeVisit(trip: Trip, at: number): Trip {
  if (!trip.current) return trip;
  return { ...trip, current: null, visits: [...trip.visits, { app: trip.current.app, from: trip.current.since, to: at }] };
}

/** Consecutive visits of one app as one, empty ones dropped. */
export function mergedVisits(visits: readonly Visit[]): Visit[] {
  const out: Visit[] = [];
  for (const visit of visits) {
    if (visit.to <= visit.from) continue;
    const last = out[out.length - 1];
    if (last && last.app === visit.app) out[out.length - 1] = { ...last, to: Math.max(last.to, visit.to) };
    else out.push({ ...visit });
  }
  return out;
}

export function followReducer(state: FollowState, event: FollowEvent): FollowState {
  switch (event.type) {
    case 'leave': {
      if (state.away) return state;
      const closed = closePick(state, event.at);
      const trip: Trip = { id: closed.nextTrip, leftAt: event.at, current: null, visits: [], sampled: false, named: false };
      return { ...closed, away: trip, nextTrip: closed.nextTrip + 1 };
    }
    case 'pick': {
      if (state.away) return state;
      const closed = closePick(state, event.at);
      return { ...closed, picked: { name: event.name, mark: event.mark, since: event.at } };
    }
    case 'sample': {
      const trip = state.away;
      if (!trip || trip.id !== event.trip) return state;
      const { named, app } = sampledApp(event.app);
      const first = !trip.sampled;
      let next: Trip = { ...trip, sampled: true, named: trip.named || named };
      if (app === null) next = closeVisit(next, event.at);
      else if (next.current?.app !== app) {
        const since = first && next.visits.length === 0 && next.current === null ? trip.leftAt : event.at;
        next = { ...closeVisit(next, event.at), current: { app, since } };
      }
      return { ...state, away: next };
    }
    case 'return': {
      const trip = state.away;
      if (!trip) return state;
      const awayMs = event.at - trip.leftAt;
      if (awayMs < SHORTEST_TRIP_MS) return { ...state, away: null };
      const visits = mergedVisits(closeVisit(trip, event.at).visits);
      let entries: CaughtEntry[];
      if (visits.length > 0) entries = visits.map((v) => ({ app: v.app, ms: v.to - v.from, known: true, mark: null }));
      else if (trip.named) return { ...state, away: null };
      else entries = [{ app: ANOTHER_APP, ms: awayMs, known: false, mark: null }];
      return {
        ...state,
        away: null,
        apps: [...state.apps, ...entries],
        lastTrip: { leftAt: trip.leftAt, backAt: event.at, awayMs, apps: entries },
        trips: state.trips + 1,
      };
    }
    case 'cancel':
      return { ...closePick(state, event.at), away: null };
    case 'reopen':
      return state.away ? { ...state, away: null } : state;
  }
}

/** The record the journey kept, read back with any open trip dropped. */
export function reopenedFollow(kept: unknown): FollowState {
  if (!kept || typeof kept !== 'object' || !Array.isArray((kept as FollowState).apps)) return EMPTY_FOLLOW;
  return followReducer(kept as FollowState, { type: 'reopen' });
}

export type SwitchView = 'idle' | 'tracking' | 'back' | 'ready';

export function switchView(state: FollowState, practiceRunning: boolean): SwitchView {
  if (!practiceRunning) return 'idle';
  if (state.picked) return 'tracking';
  if (state.lastTrip) return 'back';
  return 'ready';
}

/** The list's rows: the last 4 entries, the open pick among them with its time running. */
export function caughtRows(state: FollowState, now: number): (CaughtEntry & { open: boolean })[] {
  const rows = state.apps.map((entry) => ({ ...entry, open: false }));
  if (state.picked) rows.push({ app: state.picked.name, ms: Math.max(0, now - state.picked.since), known: true, mark: state.picked.mark, open: true });
  return rows.slice(-ROWS_SHOWN);
}

/** "1h 05m" from an hour on, else "0:07". */
export function caughtTime(ms: number): string {
  const seconds = Number.isFinite(ms) ? Math.max(0, Math.floor(ms / 1000)) : 0;
  const hours = Math.floor(seconds / 3600);
  const minutes = Math.floor((seconds % 3600) / 60);
  if (hours > 0) return `${hours}h ${String(minutes).padStart(2, '0')}m`;
  return `${minutes}:${String(seconds % 60).padStart(2, '0')}`;
}

const SHORT_NAMES: Readonly<Record<string, string>> = {
  'visual studio code': 'VS Code',
  'google chrome': 'Chrome',
  'microsoft edge': 'Edge',
  'brave browser': 'Brave',
  'mozilla firefox': 'Firefox',
};
const SHORT_LENGTH = 18;

/** The name a toast has room for. */
export function shortAppName(app: string): string {
  const name = SHORT_NAMES[app.trim().toLowerCase()] ?? app.trim();
  const chars = [...name];
  return chars.length > SHORT_LENGTH ? `${chars.slice(0, SHORT_LENGTH - 1).join('')}…` : name;
}

/** The whole seconds of a trip, as the welcome back reads them. */
export function awaySeconds(ms: number): number {
  return Math.max(0, Math.round(ms / 1000));
}

export interface IconRow {
  app_name: string;
  icon_key?: string | null;
}

/** The icon file address of an app from today's usage rows; null unless its key is well formed. */
export function iconAddressFor(rows: readonly IconRow[], iconsDir: string | null, app: string): string | null {
  const row = rows.find((r) => r.app_name === app && typeof r.icon_key === 'string' && r.icon_key !== '');
  return row ? glyphAddress(iconsDir, row.icon_key) : null;
}

/** The names a lookup after a trip is for: known entries without an icon yet. */
export function namesWithoutIcon(entries: readonly CaughtEntry[], icons: Readonly<Record<string, string>>): string[] {
  const names = entries.filter((e) => e.known && e.mark === null && e.app !== ANOTHER_APP && !(e.app in icons)).map((e) => e.app);
  return [...new Set(names)];
}
