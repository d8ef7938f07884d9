// The download half of the sync engine: each synced table through its hosted pull function, paged
// by the server's (xid, seq) pair from the local cursor, and one native apply per entity type.
import type { AppSupabaseClient } from '../supabaseClient';
import type { Row } from '../localDb/rows';
import type { CloudApplyRequest, CloudApplyResult, CloudPullState } from '../localDb/sync';
import { toHostedError, type HostedError } from './hostedErrors';

export const PULL_PAGE_SIZE = 200;
export const CLOUD_REQUEST_TIMEOUT_MS = 15_000;

export interface PullTable {
  entityType: string;
  table: string;
  /** The hosted table may be missing; the pull goes on without it. */
  optional: boolean;
  /** Where the row id comes from first. */
  idColumn: string;
}

/** In pull order: parents before their children. Consents are pushed, never pulled. */
export const PULL_TABLES: readonly PullTable[] = [
  { entityType: 'profile', table: 'profiles', optional: false, idColumn: 'auth_user_id' },
  { entityType: 'onboarding_response', table: 'onboarding_responses', optional: false, idColumn: 'id' },
  { entityType: 'client', table: 'clients', optional: true, idColumn: 'id' },
  { entityType: 'project', table: 'projects', optional: false, idColumn: 'id' },
  { entityType: 'focus_template', table: 'focus_templates', optional: false, idColumn: 'id' },
  { entityType: 'autostart_rule', table: 'autostart_rules', optional: false, idColumn: 'id' },
  { entityType: 'time_entry', table: 'time_entries', optional: false, idColumn: 'id' },
  { entityType: 'activity_entry', table: 'activity_entries', optional: false, idColumn: 'id' },
  { entityType: 'app_icon', table: 'app_icons', optional: false, idColumn: 'id' },
  { entityType: 'app_entry', table: 'app_entries', optional: false, idColumn: 'id' },
  { entityType: 'app_category', table: 'app_category_map', optional: false, idColumn: 'id' },
];

export interface CloudPullSummary {
  reason: string;
  authUserId: string;
  startedAt: string;
  finishedAt: string;
  appliedCount: number;
  skippedCount: number;
  deletedCount: number;
  batches: CloudApplyResult[];
}

export interface PullNative {
  pullState: (authUserId: string) => Promise<CloudPullState>;
  apply: (request: CloudApplyRequest) => Promise<CloudApplyResult>;
}

export interface PullLog {
  info: (...args: unknown[]) => void;
  error: (...args: unknown[]) => void;
}

export interface PullDeps {
  native: PullNative;
  client: () => Promise<AppSupabaseClient>;
  available: () => boolean;
  now?: () => number;
  log?: PullLog;
}

export interface CloudPull {
  pullRemoteChanges: (reason?: string) => Promise<CloudPullSummary | null>;
  restoreFromCloud: (reason?: string) => Promise<CloudPullSummary | null>;
}

/** A failed hosted request, with its code for the missing-table test. */
export class PullError extends Error {
  constructor(message: string, readonly hosted: HostedError | null = null) {
    super(message);
  }
}

interface ServerPair {
  xid: string;
  seq: number;
}

/** The first non-blank text of the merge clock's keys, as the native merge reads them. */
export function rowStamp(row: Row): string | null {
  for (const key of ['updated_at', 'answered_at', 'accepted_at']) {
    const value = row[key];
    if (typeof value === 'string' && value.trim() !== '') return value;
  }
  return null;
}

export function rowId(row: Row, idColumn: string): string | null {
  for (const key of [idColumn, 'id', 'auth_user_id', 'user_id']) {
    const value = row[key];
    if (typeof value === 'string' && value.trim() !== '') return value;
  }
  return null;
}

/** 42P01, PGRST205 and PGRST202: no such table or function on the hosted side. */
export function isMissingPullTable(error: HostedError | null): boolean {
  if (!error) return false;
  if (['42P01', 'PGRST205', 'PGRST202'].includes(error.code)) return true;
  const message = error.message.toLowerCase();
  return message.includes('schema cache') || /\brelation\b.*\bdoes not exist\b/.test(message);
}

function serverPair(row: Row): ServerPair | null {
  const xid = typeof row.server_xid === 'number' && Number.isSafeInteger(row.server_xid) ? String(row.server_xid) : row.server_xid;
  const seq = typeof row.server_seq === 'string' && /^\d+$/.test(row.server_seq) ? Number(row.server_seq) : row.server_seq;
  if (typeof xid !== 'string' || !/^\d+$/.test(xid)) return null;
  if (typeof seq !== 'number' || !Number.isSafeInteger(seq) || seq < 0) return null;
  return { xid, seq };
}

const after = (a: ServerPair, b: ServerPair) => {
  const ax = BigInt(a.xid);
  const bx = BigInt(b.xid);
  return ax > bx || (ax === bx && a.seq > b.seq);
};

function withTimeout<T>(request: PromiseLike<T>, text: string): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new PullError(text)), CLOUD_REQUEST_TIMEOUT_MS);
    Promise.resolve(request).then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}

/** Every page of one table after `start`, until a short page. */
export async function fetchPages(client: AppSupabaseClient, table: PullTable, start: ServerPair): Promise<Row[]> {
  const rows: Row[] = [];
  let cursor = start;
  for (let page = 1; ; page += 1) {
    const request = client.rpc(`pull_${table.table}` as never, {
      p_after_xid: cursor.xid,
      p_after_seq: cursor.seq,
      p_limit: PULL_PAGE_SIZE,
    } as never);
    let answer: { data: unknown; error: unknown };
    try {
      answer = await withTimeout(
        request as unknown as PromiseLike<{ data: unknown; error: unknown }>,
        `cloud restore ${table.table} page ${page} timed out after ${CLOUD_REQUEST_TIMEOUT_MS}ms`,
      );
    } catch (error) {
      if (error instanceof PullError) throw error;
      const hosted = toHostedError(error);
      throw new PullError(`${table.table} pull failed: ${hosted.message}`, hosted);
    }
    if (answer.error) {
      const hosted = toHostedError(answer.error);
      throw new PullError(`${table.table} pull failed: ${hosted.message}`, hosted);
    }
    const data = answer.data;
    if (!Array.isArray(data)) throw new PullError(`${table.table} pull failed: page ${page} is not a list of rows`);
    let last: ServerPair | null = null;
    for (const row of data) {
      const pair = row && typeof row === 'object' && !Array.isArray(row) ? serverPair(row as Row) : null;
      if (!pair) throw new PullError(`${table.table} pull failed: a row of page ${page} has no server_xid/server_seq`);
      last = pair;
    }
    rows.push(...(data as Row[]));
    if (data.length < PULL_PAGE_SIZE) return rows;
    if (!last || !after(last, cursor)) {
      throw new PullError(
        `${table.table} pull cursor did not advance after page ${page}; aborting to avoid an infinite restore loop.`,
      );
    }
    cursor = last;
  }
}

const iso = (ms: number) => new Date(ms).toISOString();
const count = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

export function createCloudPull(deps: PullDeps): CloudPull {
  const now = deps.now ?? Date.now;
  const log = deps.log ?? console;
  let inFlight: Promise<CloudPullSummary | null> | null = null;

  async function body(reason: string): Promise<CloudPullSummary | null> {
    if (!deps.available()) return null;
    const startedAt = iso(now());
    const client = await deps.client();
    const { data, error } = await client.auth.getSession();
    if (error) throw new PullError(`Could not read Supabase session: ${toHostedError(error).message}`);
    const authUserId = data.session?.user?.id;
    if (!authUserId) return null;

    const state = await deps.native.pullState(authUserId);
    const cursors = new Map(state.cursors.map((cursor) => [cursor.entity_type, cursor]));
    const batches: CloudApplyResult[] = [];
    for (const table of PULL_TABLES) {
      const cursor = cursors.get(table.entityType);
      const start: ServerPair = { xid: cursor?.last_pulled_xid ?? '0', seq: cursor?.last_pulled_seq ?? 0 };
      let rows: Row[];
      try {
        rows = await fetchPages(client, table, start);
      } catch (failure) {
        if (table.optional && failure instanceof PullError && isMissingPullTable(failure.hosted)) continue;
        throw failure;
      }
      if (rows.length === 0) continue;
      const last = rows[rows.length - 1];
      batches.push(
        await deps.native.apply({
          authUserId,
          entityType: table.entityType,
          rows,
          cursorUpdatedAt: rowStamp(last),
          cursorId: rowId(last, table.idColumn),
          cursorXid: start.xid,
          cursorSeq: start.seq,
        }),
      );
    }
    const summary: CloudPullSummary = {
      reason,
      authUserId,
      startedAt,
      finishedAt: iso(now()),
      appliedCount: batches.reduce((sum, b) => sum + count(b.applied_count), 0),
      skippedCount: batches.reduce((sum, b) => sum + count(b.skipped_count), 0),
      deletedCount: batches.reduce((sum, b) => sum + count(b.deleted_count), 0),
      batches,
    };
    log.info(`[SYNC_PULL] Pulled remote changes (${reason})`, {
      authUserId,
      appliedCount: summary.appliedCount,
      skippedCount: summary.skippedCount,
      deletedCount: summary.deletedCount,
      batchCount: batches.length,
    });
    return summary;
  }

  function pullRemoteChanges(reason = 'manual'): Promise<CloudPullSummary | null> {
    if (inFlight) return inFlight;
    const run = body(reason)
      .catch((error: unknown) => {
        log.error('[SYNC_PULL] Pull failed:', error instanceof Error ? error.message : toHostedError(error).message);
        return null;
      })
      .finally(() => {
        inFlight = null;
      });
    inFlight = run;
    return run;
  }

  return {
    pullRemoteChanges,
    restoreFromCloud: (reason = 'restore') => pullRemoteChanges(reason),
  };
}
