// The upload half of the sync engine: lease outbox events, push their rows from one local
// snapshot, and settle every leased event as synced, parked, deferred or failed.
import type { AppSupabaseClient } from '../supabaseClient';
import type { Row } from '../localDb/rows';
import type { CloudApplyRequest, SyncOutboxEvent, SyncSnapshot } from '../localDb/sync';
import { upsertWithBatchRule, RunStop, type EventRow, type SendResult } from './batchRule';
import { isDataError, isMissingTable, isNotSignedIn, toHostedError, type HostedError } from './hostedErrors';
import {
  DELETE_TARGETS,
  PROFILE_GROUP,
  PUSH_TABLES,
  conflictKey,
  mapProfile,
  mapRow,
  rowKey,
  shortenFailure,
  textOrNull,
  type MappingContext,
  type PushTable,
} from './pushMappings';

export const PUSH_MIN_INTERVAL_MS = 10_000;
export const PUSH_CLAIM_LIMIT = 200;

export const MISSING_ROW = 'missing local row for claimed outbox event';
export const MISSING_PROFILE = 'missing local profile row for claimed profile-group event';
export const CLIENTS_NOT_IN_CLOUD = 'clients are not in the cloud yet';
export const TIME_ENTRY_NOT_IN_CLOUD = 'time entry is not in the cloud yet';
export const PROJECT_NOT_IN_CLOUD = 'project is not in the cloud yet';

/** The native commands a run uses; the app passes the store's wrappers, tests a fake. */
export interface PushNative {
  claim: (limit: number) => Promise<SyncOutboxEvent[]>;
  snapshot: () => Promise<SyncSnapshot>;
  markSynced: (eventIds: string[]) => Promise<void>;
  markFailed: (eventIds: string[], error: string, countAttempt: boolean) => Promise<void>;
  apply: (request: CloudApplyRequest) => Promise<unknown>;
}

export interface PushLog {
  info: (...args: unknown[]) => void;
  error: (...args: unknown[]) => void;
}

export interface PushDeps {
  native: PushNative;
  client: () => Promise<AppSupabaseClient>;
  /** The desktop runtime is there and the hosted backend is configured. */
  available: () => boolean;
  now?: () => number;
  log?: PushLog;
  /** Whether a run reads back and applies the rows the cloud kept instead of ours (default yes). */
  readBackRefused?: () => boolean;
}

export interface PushOptions {
  force?: boolean;
}

export interface CloudPush {
  pushLocalChanges: (reason?: string, options?: PushOptions) => Promise<void>;
  pushNow: (reason?: string) => Promise<void>;
  /** Window state, for the developer page and tests. */
  state: { running: boolean; lastPushStart: number; cloudHasClients: boolean };
}

const SEGMENT_TYPES = new Set(['activity_entry', 'app_entry']);
const PROJECT_CHILD_TYPES = new Set(['time_entry', 'app_entry']);

function parsePayload(payload: string | null): Row {
  if (!payload) return {};
  try {
    const value = JSON.parse(payload);
    return value && typeof value === 'object' && !Array.isArray(value) ? (value as Row) : {};
  } catch {
    return {};
  }
}

function failureText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  return toHostedError(error).message;
}

/** Rows to read back from the cloud: the copies it kept instead of ours. */
interface ReadBack {
  entityType: string;
  table: string;
  column: string;
  values: Set<string>;
  /** For a key of several columns: the keys that are wanted, by conflictKey. */
  keep?: { table: PushTable; keys: Set<string> };
}

export function createCloudPush(deps: PushDeps): CloudPush {
  const now = deps.now ?? Date.now;
  const log = deps.log ?? console;
  const state = { running: false, lastPushStart: 0, cloudHasClients: false };

  async function pushLocalChanges(reason = 'manual', options: PushOptions = {}): Promise<void> {
    if (!deps.available()) return;
    if (state.running) return;
    const started = now();
    if (!options.force && started - state.lastPushStart < PUSH_MIN_INTERVAL_MS) return;
    state.running = true;
    state.lastPushStart = started;
    const run = new PushRun(deps.native, log, reason, state, deps.readBackRefused?.() ?? true);
    try {
      await run.execute(await deps.client());
    } catch (error) {
      await run.fail(failureText(error));
    } finally {
      state.running = false;
    }
  }

  return {
    pushLocalChanges,
    pushNow: (reason = 'manual') => pushLocalChanges(reason, { force: true }),
    state,
  };
}

class PushRun {
  private claimed: SyncOutboxEvent[] = [];
  private readonly parked = new Map<string, string>();
  private readonly deferred = new Map<string, string>();
  private readonly acknowledged = new Set<string>();
  /** Per table, once a 42501 was found to concern a row rather than the session. */
  private readonly rowFaultTables = new Map<string, boolean>();
  private readonly readBacks = new Map<string, ReadBack>();
  private client!: AppSupabaseClient;
  private authUserId = '';

  constructor(
    private readonly native: PushNative,
    private readonly log: PushLog,
    private readonly reason: string,
    private readonly window: { cloudHasClients: boolean },
    private readonly readBackRefused: boolean,
  ) {}

  private park(eventId: string, text: string): void {
    if (!this.parked.has(eventId)) this.parked.set(eventId, shortenFailure(text));
  }

  private settled(eventId: string): boolean {
    return this.parked.has(eventId) || this.deferred.has(eventId);
  }

  async execute(client: AppSupabaseClient): Promise<void> {
    this.client = client;
    const { data, error } = await client.auth.getSession();
    if (error) throw new RunStop(`Could not read Supabase session: ${toHostedError(error).message}`);
    const user = data.session?.user;
    if (!user) return;
    this.authUserId = user.id;

    this.claimed = await this.native.claim(PUSH_CLAIM_LIMIT);
    if (this.claimed.length === 0) {
      this.log.info(`[SYNC_PUSH] No local outbox work (${this.reason})`, { authUserId: this.authUserId });
      return;
    }
    const snapshot = await this.native.snapshot();
    const tables = new Map<string, Row[]>();
    const keyed = new Map<string, Map<string, Row>>();
    for (const table of snapshot.tables) {
      tables.set(table.entity_type, table.rows);
      keyed.set(table.entity_type, new Map(table.rows.map((row) => [rowKey(row), row])));
    }

    const upserts = this.claimed.filter((event) => event.operation !== 'delete');
    const deletes = this.claimed.filter((event) => event.operation === 'delete');
    const deleted = new Set(deletes.map((event) => `${event.entityType}\u0000${event.entityId}`));
    for (const event of upserts) {
      if (keyed.get(event.entityType)?.has(event.entityId)) continue;
      // Deleted again before this run: nothing to push, settled with the rest.
      if (deleted.has(`${event.entityType}\u0000${event.entityId}`)) continue;
      this.park(event.id, MISSING_ROW);
    }

    const cloudHasClients = await this.probeClients();
    if (!cloudHasClients) {
      for (const event of this.claimed)
        if (event.entityType === 'client' && !this.parked.has(event.id)) this.deferred.set(event.id, CLIENTS_NOT_IN_CLOUD);
    }

    const ctx: MappingContext = {
      authUserId: this.authUserId,
      sessionEmail: user.email ?? null,
      generatedAt: snapshot.generated_at,
      cloudHasClients,
    };
    await this.pushProfile(tables, ctx);

    // Keys written per type this run, for the natural-key deletes.
    const written = new Map<string, Set<string>>();
    for (const table of PUSH_TABLES) await this.pushTable(table, tables, upserts, ctx, written);
    await this.softDeletes(deletes, ctx, written);
    if (this.readBackRefused) await this.followCloud();
    await this.acknowledge();

    const parkedEvents = this.parked.size;
    this.log.info(`[SYNC_PUSH] Synced product data (${this.reason})`, {
      authUserId: this.authUserId,
      localCacheProfileId: snapshot.localCacheProfileId,
      claimedEvents: this.claimed.length,
      syncedEvents: this.claimed.length - parkedEvents - this.deferred.size,
      parkedEvents,
    });
  }

  private async probeClients(): Promise<boolean> {
    if (!this.claimed.some((event) => event.entityType === 'client' || event.entityType === 'project')) {
      return this.window.cloudHasClients;
    }
    if (this.window.cloudHasClients) return true;
    const { error } = await this.client.from('clients').select('id').limit(1);
    if (!error) {
      this.window.cloudHasClients = true;
      return true;
    }
    const hosted = toHostedError(error);
    if (isMissingTable(hosted)) return false;
    throw new RunStop(`clients probe failed: ${hosted.message}`);
  }

  private async pushProfile(tables: Map<string, Row[]>, ctx: MappingContext): Promise<void> {
    const group = this.claimed.filter((event) => PROFILE_GROUP.has(event.entityType));
    if (!group.some((event) => event.operation !== 'delete')) return;
    const profile = tables.get('profile')?.[0];
    if (!profile) {
      for (const event of group) this.park(event.id, MISSING_PROFILE);
      return;
    }
    const row = mapProfile(profile, tables.get('onboarding_response') ?? [], tables.get('privacy_consent') ?? [], ctx);
    const { error } = await this.client.from('profiles').upsert([row], { onConflict: 'auth_user_id' });
    if (!error) return;
    const hosted = toHostedError(error);
    const text = `profiles upsert failed: ${hosted.message}`;
    if (!isDataError(hosted)) throw new RunStop(text);
    for (const event of group) {
      // The answers also go to their own table below.
      if (event.entityType !== 'onboarding_response') this.park(event.id, text);
    }
  }

  /** A 42501 from a write: one read of the same table tells a foreign row from a lost session. */
  private async rowFault(table: string, error: HostedError): Promise<boolean> {
    if (!isNotSignedIn(error)) return false;
    const known = this.rowFaultTables.get(table);
    if (known !== undefined) return known;
    const probe = await this.client.from(table).select('id').limit(1);
    const fault = !probe.error;
    this.rowFaultTables.set(table, fault);
    return fault;
  }

  private wantBack(entityType: string, table: string, column: string, value: string, keep?: { table: PushTable; key: string }) {
    const id = `${table}\u0000${column}`;
    let entry = this.readBacks.get(id);
    if (!entry) {
      entry = { entityType, table, column, values: new Set(), keep: keep ? { table: keep.table, keys: new Set() } : undefined };
      this.readBacks.set(id, entry);
    }
    entry.values.add(value);
    if (keep && entry.keep) entry.keep.keys.add(keep.key);
  }

  private async pushTable(
    table: PushTable,
    tables: Map<string, Row[]>,
    upserts: SyncOutboxEvent[],
    ctx: MappingContext,
    written: Map<string, Set<string>>,
  ): Promise<void> {
    const events = new Map<string, string>();
    for (const event of upserts) if (event.entityType === table.entityType) events.set(event.entityId, event.id);
    if (events.size === 0) return;
    const timeEntriesHeld = this.unsentParents('time_entry', tables, upserts);
    const projectsHeld = this.unsentParents('project', tables, upserts);
    const list: EventRow[] = [];
    for (const local of tables.get(table.entityType) ?? []) {
      const eventId = events.get(rowKey(local));
      if (eventId === undefined || this.settled(eventId)) continue;
      if (SEGMENT_TYPES.has(table.entityType) && timeEntriesHeld.has(String(local.time_entry_id))) {
        this.deferred.set(eventId, TIME_ENTRY_NOT_IN_CLOUD);
        continue;
      }
      // Another device keeps a child's project only when it already has that project, and never
      // pulls the child again: a child goes with or after its project, never before.
      if (PROJECT_CHILD_TYPES.has(table.entityType) && typeof local.project_id === 'string' && projectsHeld.has(local.project_id)) {
        this.deferred.set(eventId, PROJECT_NOT_IN_CLOUD);
        continue;
      }
      list.push({ eventId, row: mapRow(table.entityType, local, ctx) });
    }
    const keyColumns = table.keyColumns.join(',');
    const send = async (rows: Row[]): Promise<SendResult> => {
      const { data, error } = await this.client.from(table.table).upsert(rows, { onConflict: table.onConflict }).select(keyColumns);
      return { error: error ? toHostedError(error) : null, returned: Array.isArray(data) ? (data as unknown as Row[]) : [] };
    };
    const outcome = await upsertWithBatchRule(list, {
      table: table.table,
      send,
      park: (eventId, text) => this.park(eventId, text),
      rowFault: (error) => this.rowFault(table.table, error),
    });
    const kept = new Set(outcome.returned.map((row) => conflictKey(table, row)));
    const keys = new Set<string>();
    for (const { row } of outcome.written) {
      const key = conflictKey(table, row);
      keys.add(String(row[table.keyColumns[0]]));
      if (kept.has(key)) continue;
      // Sent but not answered: the cloud holds a newer copy.
      this.wantBack(table.entityType, table.table, table.keyColumns[0], String(row[table.keyColumns[0]]),
        table.keyColumns.length > 1 ? { table, key } : undefined);
    }
    written.set(table.entityType, keys);
  }

  /**
   * Parents whose latest local change is not on its way in this run: a row not yet equal to the
   * cloud (synced 0) whose upsert was not claimed now (it waits out a back-off), or was parked or
   * deferred. Their children wait with them.
   */
  private unsentParents(entityType: string, tables: Map<string, Row[]>, upserts: SyncOutboxEvent[]): Set<string> {
    const going = new Set<string>();
    const held = new Set<string>();
    for (const event of upserts) {
      if (event.entityType !== entityType) continue;
      if (this.settled(event.id)) held.add(event.entityId);
      else going.add(event.entityId);
    }
    for (const row of tables.get(entityType) ?? []) {
      const key = rowKey(row);
      if (!going.has(key) && (row.synced === 0 || row.synced === false)) held.add(key);
    }
    return held;
  }

  private async softDeletes(deletes: SyncOutboxEvent[], ctx: MappingContext, written: Map<string, Set<string>>): Promise<void> {
    for (const event of deletes) {
      if (this.settled(event.id)) continue;
      const type = event.entityType;
      const target = DELETE_TARGETS[type];
      if (!target) {
        this.park(event.id, `${type} delete marker failed: Unsupported delete sync entity type: ${type}`);
        continue;
      }
      const payload = parsePayload(event.payload);
      let column = 'id';
      let value = event.entityId;
      if (target.column !== 'id') {
        const natural = textOrNull(payload[target.column]);
        if (natural !== null) {
          column = target.column;
          value = natural;
          // Deleted and made again before this run: the row just written is the live one.
          if (written.get(type)?.has(natural)) continue;
        }
      }
      const stamp = textOrNull(payload.deleted_at) ?? ctx.generatedAt;
      const { data, error } = await this.client
        .from(target.table)
        .update({ deleted: true, updated_at: stamp })
        .eq('user_id', this.authUserId)
        .eq(column, value)
        .select(column);
      if (error) {
        const hosted = toHostedError(error);
        const text = `${type} delete marker failed: ${hosted.message}`;
        if (isDataError(hosted) || (await this.rowFault(target.table, hosted))) this.park(event.id, text);
        else throw new RunStop(text);
        continue;
      }
      // No row updated: never in the cloud, or kept by the guard as the newer copy.
      if (!Array.isArray(data) || data.length === 0) this.wantBack(type, target.table, column, value);
    }
  }

  /** Reads back the rows the cloud kept instead of ours and applies them here, without a cursor. */
  private async followCloud(): Promise<void> {
    const byType = new Map<string, Row[]>();
    for (const entry of this.readBacks.values()) {
      const { data, error } = await this.client
        .from(entry.table)
        .select('*')
        .eq('user_id', this.authUserId)
        .in(entry.column, [...entry.values]);
      if (error) throw new RunStop(`${entry.table} read failed: ${toHostedError(error).message}`);
      let rows = Array.isArray(data) ? (data as Row[]) : [];
      if (entry.keep) rows = rows.filter((row) => entry.keep!.keys.has(conflictKey(entry.keep!.table, row)));
      if (rows.length === 0) continue;
      byType.set(entry.entityType, [...(byType.get(entry.entityType) ?? []), ...rows]);
    }
    for (const [entityType, rows] of byType) await this.native.apply({ authUserId: this.authUserId, entityType, rows });
  }

  private async acknowledge(): Promise<void> {
    const synced = this.claimed.map((event) => event.id).filter((id) => !this.settled(id));
    if (synced.length > 0) {
      await this.native.markSynced(synced);
      for (const id of synced) this.acknowledged.add(id);
    }
    await this.failGroups(this.deferred, false);
    await this.failGroups(this.parked, true);
  }

  private async failGroups(failures: Map<string, string>, countAttempt: boolean): Promise<void> {
    const groups = new Map<string, string[]>();
    for (const [id, text] of failures) groups.set(text, [...(groups.get(text) ?? []), id]);
    for (const [text, ids] of groups) {
      await this.native.markFailed(ids, text, countAttempt);
      for (const id of ids) this.acknowledged.add(id);
    }
  }

  async fail(text: string): Promise<void> {
    this.log.error('[SYNC_PUSH] Sync failed:', text);
    const open = this.claimed.map((event) => event.id).filter((id) => !this.acknowledged.has(id));
    if (open.length === 0) return;
    try {
      await this.native.markFailed(open, text, false);
    } catch {
      // The lease runs out by itself.
    }
  }
}
