// The fixed table of hosted operations main runs for the dashboard. Each checks its arguments
// before anything is sent; owner filters take main's own session user, never a value from args.
import type { AppSupabaseClient } from '../supabaseClient';
import type { CloudPullSummary, CloudSyncStatus } from '../cloudSync';
import type { RelayAnswer, RelayError } from './protocol';

type Args = Record<string, unknown>;

/** Main's own services some ops run instead of a hosted query; the host is given them. */
export interface MainServices {
  syncStatus(): Promise<CloudSyncStatus>;
  syncNow(reason: string): Promise<CloudPullSummary | null>;
  /** The profile's account link. */
  unlinkProfile(): Promise<void>;
  /** The stored refresh token; throws when the keychain refuses. */
  clearRefreshToken(): Promise<void>;
}

export interface RelayOp {
  /** The typed arguments, or the reason they are refused. */
  check(args: Args): { ok: true; value: Args } | { ok: false; message: string };
  run(client: AppSupabaseClient, userId: string, args: Args): PromiseLike<RelayAnswer>;
}

/** An op over main's own services rather than the hosted client. */
export interface MainOp {
  check: RelayOp['check'];
  /** Whether it runs without a session (the others are refused as not signed in). */
  signedOut: boolean;
  run(main: MainServices, userId: string | null, args: Args): Promise<RelayAnswer>;
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const DAY = /^\d{4}-\d{2}-\d{2}$/;
// Far above any field the backend keeps; it only bounds what one event may carry.
const MAX_TEXT = 200;

type Field = (value: unknown) => boolean;
const text: Field = (v) => typeof v === 'string' && v.length <= MAX_TEXT;
const textOrNull: Field = (v) => v === null || text(v);
const uuid: Field = (v) => typeof v === 'string' && UUID.test(v);
const day: Field = (v) => typeof v === 'string' && DAY.test(v);
const whole: Field = (v) => typeof v === 'number' && Number.isSafeInteger(v);

function shape(fields: Record<string, Field>): RelayOp['check'] {
  return (args) => {
    for (const key of Object.keys(args)) {
      if (!(key in fields)) return { ok: false, message: `unexpected argument ${key}` };
    }
    for (const [key, valid] of Object.entries(fields)) {
      if (!valid(args[key])) return { ok: false, message: `invalid argument ${key}` };
    }
    return { ok: true, value: args };
  };
}

function errorOf(error: unknown): RelayError | null {
  if (!error) return null;
  if (typeof error !== 'object') return { message: String(error) };
  const e = error as { message?: unknown; code?: unknown; details?: unknown; hint?: unknown };
  const out: RelayError = { message: typeof e.message === 'string' ? e.message : String(error) };
  if (typeof e.code === 'string' && e.code) out.code = e.code;
  if (typeof e.details === 'string' && e.details) out.details = e.details;
  if (typeof e.hint === 'string' && e.hint) out.hint = e.hint;
  return out;
}

async function answer(request: PromiseLike<{ data: unknown; error: unknown }>): Promise<RelayAnswer> {
  const { data, error } = await request;
  return { data: data ?? null, error: errorOf(error) };
}

const rpc = (name: string, params: (args: Args) => Args, fields: Record<string, Field>): RelayOp => ({
  check: shape(fields),
  run: (client, _userId, args) => answer(client.rpc(name, params(args))),
});

export const RELAY_OPS: Readonly<Record<string, RelayOp>> = {
  'workspace.membership': {
    check: shape({}),
    run: (client, userId) =>
      answer(
        client
          .from('org_members')
          .select('org_id, role, created_at')
          .eq('user_id', userId)
          .order('created_at', { ascending: true })
          .limit(1),
      ),
  },
  'workspace.org': {
    check: shape({ orgId: uuid }),
    run: (client, _userId, args) => answer(client.from('orgs').select('id, name, plan').eq('id', args.orgId as string).limit(1)),
  },
  'org.rename': rpc('rename_org', (a) => ({ p_org_id: a.orgId, p_name: a.name }), { orgId: uuid, name: text }),
  'leaderboard.join': rpc('leaderboard_join', (a) => ({ p_name: a.name, p_country: a.country }), { name: text, country: textOrNull }),
  'leaderboard.leave': rpc('leaderboard_leave', () => ({}), {}),
  'leaderboard.submit': rpc('leaderboard_submit', (a) => ({ p_week: a.week, p_minutes: a.minutes, p_days: a.days }), {
    week: day,
    minutes: whole,
    days: whole,
  }),
  'leaderboard.top': rpc('leaderboard_top', (a) => ({ p_week: a.week, p_limit: a.limit }), { week: day, limit: whole }),
  'leaderboard.me': rpc('leaderboard_me', (a) => ({ p_week: a.week }), { week: day }),
  'leaderboard.report': rpc('leaderboard_report', (a) => ({ p_row_key: a.rowKey }), { rowKey: text }),
  // Only the signed-in person's rows: row-level security is not all that stands between the
  // developer page and other people's entries.
  'debug.cloudEntriesToday': {
    check: shape({}),
    run: (client, userId) =>
      answer(
        client
          .from('time_entries')
          .select('*')
          .eq('user_id', userId)
          .gte('start_time', utcToday())
          .order('start_time', { ascending: false }),
      ),
  },
};

/** Today's date in UTC, as the cloud list's lower bound on `start_time`. */
export function utcToday(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}

const failure = (error: unknown): RelayAnswer => ({ data: null, error: { message: error instanceof Error ? error.message : String(error) } });

export const MAIN_OPS: Readonly<Record<string, MainOp>> = {
  'sync.status': {
    check: shape({}),
    signedOut: false,
    run: async (main) => ({ data: await main.syncStatus(), error: null }),
  },
  'sync.now': {
    check: shape({}),
    signedOut: false,
    // Cloud sync never throws; a pull that did not run answers null.
    run: async (main) => ({ data: { summary: await main.syncNow('debug-overlay') }, error: null }),
  },
  'debug.unlink': {
    check: shape({}),
    // Unlinking must work when the session is already gone.
    signedOut: true,
    run: async (main) => {
      try {
        await main.unlinkProfile();
      } catch (error) {
        return failure(error);
      }
      try {
        await main.clearRefreshToken();
      } catch (error) {
        return failure(error);
      }
      return { data: { unlinked: true }, error: null };
    },
  },
};

export function isRelayOp(op: unknown): op is string {
  return typeof op === 'string' && Object.prototype.hasOwnProperty.call(RELAY_OPS, op);
}

export function isMainOp(op: unknown): op is string {
  return typeof op === 'string' && Object.prototype.hasOwnProperty.call(MAIN_OPS, op);
}
