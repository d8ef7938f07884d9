// The sync store: the outbox protocol, the local snapshot and pull state, and the cloud apply.
// The push and pull engines are the only callers.
import { invoke } from '../../platform';
import { isRow, rows, text, type Row } from './rows';

export interface SyncOutboxEvent {
  id: string;
  entityType: string;
  entityId: string;
  operation: string;
  createdAt: string | null;
  attemptCount: number;
  lastError: string | null;
  payload: string | null;
}

export interface SyncTableSnapshot {
  entity_type: string;
  rows: Row[];
}

export interface SyncSnapshot {
  localCacheProfileId: string;
  auth_user_id: string | null;
  localDeviceId: string;
  generated_at: string;
  outbox: Row;
  tables: SyncTableSnapshot[];
}

export interface CloudPullCursor {
  entity_type: string;
  last_pulled_at: string | null;
  last_pulled_id: string | null;
  /** The server pair the pull pages by, when the last pull named one. */
  last_pulled_xid: string | null;
  last_pulled_seq: number | null;
}

export interface CloudPullState {
  productUserId: string;
  auth_user_id: string;
  generated_at: string;
  cursors: CloudPullCursor[];
}

export interface CloudApplyResult {
  entity_type: string;
  applied_count: number;
  skipped_count: number;
  deleted_count: number;
  cursor_updated_at: string | null;
  cursor_id: string | null;
  cursor_xid: string | null;
  cursor_seq: number | null;
}

export interface CloudApplyRequest {
  authUserId: string;
  entityType: string;
  rows: Row[];
  cursorUpdatedAt?: string | null;
  cursorId?: string | null;
  cursorXid?: string | null;
  cursorSeq?: number | null;
}

const optionalText = (value: unknown): string | null => (typeof value === 'string' ? value : null);

export function toSyncOutboxEvent(row: Row): SyncOutboxEvent {
  return {
    id: text(row.id),
    entityType: text(row.entityType),
    entityId: text(row.entityId),
    operation: text(row.operation),
    createdAt: optionalText(row.createdAt),
    attemptCount: typeof row.attemptCount === 'number' ? row.attemptCount : 0,
    lastError: optionalText(row.lastError),
    payload: optionalText(row.payload),
  };
}

export function toSyncSnapshot(reply: unknown): SyncSnapshot {
  const row = isRow(reply) ? reply : {};
  return {
    localCacheProfileId: text(row.localCacheProfileId),
    auth_user_id: optionalText(row.auth_user_id),
    localDeviceId: text(row.localDeviceId),
    generated_at: text(row.generated_at),
    outbox: isRow(row.outbox) ? row.outbox : {},
    tables: rows(row.tables).map((table) => ({ entity_type: text(table.entity_type), rows: rows(table.rows) })),
  };
}

export async function claimSyncOutboxEvents(limit: number): Promise<SyncOutboxEvent[]> {
  return rows(await invoke('claim_sync_outbox_events', { limit })).map(toSyncOutboxEvent);
}

export async function markSyncOutboxEventsSynced(eventIds: string[]): Promise<void> {
  await invoke('mark_sync_outbox_events_synced', { eventIds });
}

export async function markSyncOutboxEventsFailed(eventIds: string[], error: string, countAttempt: boolean): Promise<void> {
  await invoke('mark_sync_outbox_events_failed', { eventIds, error, countAttempt });
}

export async function getSyncOutboxStatus(): Promise<Row> {
  const reply = await invoke('get_sync_outbox_status');
  return isRow(reply) ? reply : {};
}

export async function getSyncSnapshotLocal(): Promise<SyncSnapshot> {
  return toSyncSnapshot(await invoke('get_sync_snapshot_local'));
}

export async function getCloudPullStateLocal(authUserId: string): Promise<CloudPullState> {
  const row = (await invoke<Row>('get_cloud_pull_state_local', { authUserId })) ?? {};
  return {
    productUserId: text(row.productUserId),
    auth_user_id: text(row.auth_user_id),
    generated_at: text(row.generated_at),
    cursors: rows(row.cursors).map((c) => ({
      entity_type: text(c.entity_type),
      last_pulled_at: optionalText(c.last_pulled_at),
      last_pulled_id: optionalText(c.last_pulled_id),
      last_pulled_xid: optionalText(c.last_pulled_xid),
      last_pulled_seq: typeof c.last_pulled_seq === 'number' ? c.last_pulled_seq : null,
    })),
  };
}

/** One batch of hosted rows of one type; without a cursor the stored cursor stays where it is. */
export async function applyCloudSyncBatch(request: CloudApplyRequest): Promise<CloudApplyResult> {
  const args: Row = { authUserId: request.authUserId, entityType: request.entityType, rows: request.rows };
  const cursor: Row = {
    cursorUpdatedAt: request.cursorUpdatedAt,
    cursorId: request.cursorId,
    cursorXid: request.cursorXid,
    cursorSeq: request.cursorSeq,
  };
  for (const [key, value] of Object.entries(cursor)) if (value !== undefined && value !== null) args[key] = value;
  const reply = await invoke<Row>('apply_cloud_sync_batch', args);
  return (isRow(reply) ? reply : {}) as unknown as CloudApplyResult;
}
