// A hosted backend in memory for the push engine: the table calls it makes, the last-writer-wins
// guard on the work tables, and the native sync commands with what they were asked.
import type { AppSupabaseClient } from '../services/supabaseClient';
import type { Row } from '../services/localDb/rows';
import type { CloudApplyRequest, SyncOutboxEvent, SyncSnapshot } from '../services/localDb/sync';
import type { PushNative } from '../services/cloudSync/push';
import type { HostedError } from '../services/cloudSync/hostedErrors';

export interface CloudRequest {
  table: string;
  op: 'select' | 'upsert' | 'update';
  rows?: Row[];
  values?: Row;
  onConflict?: string;
  columns?: string;
  filters: Array<[string, 'eq' | 'in', unknown]>;
  limit?: number;
}

const UNGUARDED = new Set(['profiles', 'onboarding_responses', 'privacy_consents']);

export class FakeCloud {
  readonly tables = new Map<string, Row[]>();
  readonly requests: CloudRequest[] = [];
  session: { user: { id: string; email: string | null } } | null = { user: { id: 'user-1', email: 'ada@example.com' } };
  sessionError: HostedError | null = null;
  /** An error for a request, or null to run it. */
  fail: (request: CloudRequest) => HostedError | null = () => null;

  rows(table: string): Row[] {
    if (!this.tables.has(table)) this.tables.set(table, []);
    return this.tables.get(table)!;
  }

  private run(request: CloudRequest): { data: unknown; error: HostedError | null } {
    this.requests.push(request);
    const error = this.fail(request);
    if (error) return { data: null, error };
    const stored = this.rows(request.table);
    const matches = (row: Row) =>
      request.filters.every(([column, op, value]) =>
        op === 'eq' ? row[column] === value : (value as unknown[]).includes(row[column]));
    const pick = (row: Row) => {
      if (!request.columns || request.columns === '*') return { ...row };
      return Object.fromEntries(request.columns.split(',').map((c) => [c, row[c]]));
    };
    const guarded = !UNGUARDED.has(request.table);
    const older = (next: Row, old: Row) => guarded && String(next.updated_at) < String(old.updated_at);
    if (request.op === 'select') {
      const found = stored.filter(matches);
      return { data: (request.limit ? found.slice(0, request.limit) : found).map(pick), error: null };
    }
    if (request.op === 'upsert') {
      const keys = (request.onConflict ?? 'id').split(',');
      const out: Row[] = [];
      for (const row of request.rows ?? []) {
        const at = stored.findIndex((old) => keys.every((k) => old[k] === row[k]));
        if (at >= 0 && older(row, stored[at])) continue;
        if (at >= 0) stored[at] = { ...stored[at], ...row };
        else stored.push({ ...row });
        out.push(pick(row));
      }
      return { data: request.columns ? out : null, error: null };
    }
    const out: Row[] = [];
    stored.forEach((old, at) => {
      if (!matches(old)) return;
      const next = { ...old, ...request.values };
      if (older(next, old)) return;
      stored[at] = next;
      out.push(pick(next));
    });
    return { data: request.columns ? out : null, error: null };
  }

  client(): AppSupabaseClient {
    const cloud = this;
    const builder = (request: CloudRequest): unknown => {
      const chain = {
        select(columns = '*') {
          if (request.op === 'select' || request.columns === undefined) request.columns = columns;
          return chain;
        },
        upsert(rows: Row[], options: { onConflict?: string } = {}) {
          request.op = 'upsert';
          request.rows = rows;
          request.onConflict = options.onConflict;
          request.columns = undefined;
          return chain;
        },
        update(values: Row) {
          request.op = 'update';
          request.values = values;
          request.columns = undefined;
          return chain;
        },
        eq(column: string, value: unknown) {
          request.filters.push([column, 'eq', value]);
          return chain;
        },
        in(column: string, values: unknown[]) {
          request.filters.push([column, 'in', values]);
          return chain;
        },
        limit(n: number) {
          request.limit = n;
          return chain;
        },
        then(done: (value: unknown) => unknown, failed?: (error: unknown) => unknown) {
          return Promise.resolve().then(() => cloud.run(request)).then(done, failed);
        },
      };
      return chain;
    };
    return {
      auth: {
        getSession: async () =>
          this.sessionError ? { data: { session: null }, error: this.sessionError } : { data: { session: this.session }, error: null },
      },
      from: (table: string) => builder({ table, op: 'select', filters: [] }),
    } as unknown as AppSupabaseClient;
  }
}

export interface MarkCall {
  kind: 'synced' | 'failed';
  ids: string[];
  error?: string;
  countAttempt?: boolean;
}

/** The native side of a run: claims the given events once, answers one snapshot, records the rest. */
export class FakeNative implements PushNative {
  events: SyncOutboxEvent[] = [];
  snapshotTables: Record<string, Row[]> = {};
  generatedAt = '2026-05-01T12:00:00+00:00';
  readonly marks: MarkCall[] = [];
  readonly applies: CloudApplyRequest[] = [];
  snapshotReads = 0;
  failSnapshot: string | null = null;

  claim = async (_limit: number) => {
    const claimed = this.events;
    this.events = [];
    return claimed;
  };
  snapshot = async (): Promise<SyncSnapshot> => {
    this.snapshotReads += 1;
    if (this.failSnapshot) throw new Error(this.failSnapshot);
    return {
      localCacheProfileId: 'user-1',
      auth_user_id: 'user-1',
      localDeviceId: 'device-1',
      generated_at: this.generatedAt,
      outbox: {},
      tables: Object.entries(this.snapshotTables).map(([entity_type, rows]) => ({ entity_type, rows })),
    };
  };
  markSynced = async (ids: string[]) => {
    this.marks.push({ kind: 'synced', ids });
  };
  markFailed = async (ids: string[], error: string, countAttempt: boolean) => {
    this.marks.push({ kind: 'failed', ids, error, countAttempt });
  };
  apply = async (request: CloudApplyRequest) => {
    this.applies.push(request);
    return {};
  };

  /** Where each event ended: "synced", or the failure text with "+1" when the attempt counted. */
  outcome(): Record<string, string> {
    const out: Record<string, string> = {};
    for (const mark of this.marks)
      for (const id of mark.ids) out[id] = mark.kind === 'synced' ? 'synced' : `${mark.error}${mark.countAttempt ? ' +1' : ''}`;
    return out;
  }
}

let next = 0;
export function event(entityType: string, entityId: string, operation = 'upsert', payload: Row | null = null): SyncOutboxEvent {
  next += 1;
  return {
    id: `ev-${next}`,
    entityType,
    entityId,
    operation,
    createdAt: null,
    attemptCount: 0,
    lastError: null,
    payload: payload ? JSON.stringify(payload) : null,
  };
}
