// What the developer page and the settings dialog show of this window's sync state.
import type { AppSupabaseClient } from '../supabaseClient';
import type { Row } from '../localDb/rows';
import type { SyncSnapshot } from '../localDb/sync';
import { toHostedError } from './hostedErrors';

export interface SyncOutboxState {
  pending_count: number;
  deferred_count: number;
  failed_count: number;
  dead_count: number;
  oldest_pending_at: string | null;
}

export interface CloudSyncStatus {
  mode: 'unavailable' | 'ready' | 'signed-out' | 'error';
  isDesktopRuntime: boolean;
  isSupabaseConfigured: boolean;
  authenticated: boolean;
  authUserId: string | null;
  localCacheProfileId: string | null;
  localDeviceId: string | null;
  generatedAt: string | null;
  outbox: { pendingCount: number; deferredCount: number; failedCount: number; deadCount: number; oldestPendingAt: string | null };
  tableCounts: Record<string, number>;
  error: string | null;
}

export interface StatusDeps {
  desktop: () => boolean;
  configured: () => boolean;
  client: () => Promise<AppSupabaseClient>;
  snapshot: () => Promise<SyncSnapshot>;
  outbox: () => Promise<Row>;
}

const num = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
const textOrNull = (value: unknown) => (typeof value === 'string' ? value : null);

function defaults(deps: StatusDeps): CloudSyncStatus {
  return {
    mode: 'unavailable',
    isDesktopRuntime: deps.desktop(),
    isSupabaseConfigured: deps.configured(),
    authenticated: false,
    authUserId: null,
    localCacheProfileId: null,
    localDeviceId: null,
    generatedAt: null,
    outbox: { pendingCount: 0, deferredCount: 0, failedCount: 0, deadCount: 0, oldestPendingAt: null },
    tableCounts: {},
    error: null,
  };
}

export function toOutboxState(row: Row): SyncOutboxState {
  return {
    pending_count: num(row.pending_count),
    deferred_count: num(row.deferred_count),
    failed_count: num(row.failed_count),
    dead_count: num(row.dead_count),
    oldest_pending_at: textOrNull(row.oldest_pending_at),
  };
}

export async function readCloudSyncStatus(deps: StatusDeps): Promise<CloudSyncStatus> {
  const base = defaults(deps);
  if (!base.isDesktopRuntime) return { ...base, error: 'The desktop runtime is unavailable.' };
  try {
    let authUserId: string | null = null;
    if (base.isSupabaseConfigured) {
      const { data, error } = await (await deps.client()).auth.getSession();
      if (error) throw new Error(`Could not read Supabase session: ${toHostedError(error).message}`);
      authUserId = data.session?.user?.id ?? null;
    }
    const snapshot = await deps.snapshot();
    const outbox = toOutboxState(snapshot.outbox);
    return {
      ...base,
      mode: authUserId && base.isSupabaseConfigured ? 'ready' : 'signed-out',
      authenticated: authUserId !== null,
      authUserId,
      localCacheProfileId: snapshot.localCacheProfileId || null,
      localDeviceId: snapshot.localDeviceId || null,
      generatedAt: snapshot.generated_at || null,
      outbox: {
        pendingCount: outbox.pending_count,
        deferredCount: outbox.deferred_count,
        failedCount: outbox.failed_count,
        deadCount: outbox.dead_count,
        oldestPendingAt: outbox.oldest_pending_at,
      },
      tableCounts: Object.fromEntries(snapshot.tables.map((table) => [table.entity_type, table.rows.length])),
    };
  } catch (error) {
    return { ...base, mode: 'error', error: error instanceof Error ? error.message : toHostedError(error).message };
  }
}

/** The local queue counters; null without the desktop runtime or when the read fails. */
export async function readOutboxStatus(deps: Pick<StatusDeps, 'desktop' | 'outbox'>): Promise<SyncOutboxState | null> {
  if (!deps.desktop()) return null;
  try {
    return toOutboxState(await deps.outbox());
  } catch {
    return null;
  }
}

/** The settings dialog's sync queue line. */
export function outboxLine(state: SyncOutboxState | null): string {
  if (!state) return 'unavailable';
  let line = `${state.pending_count} pending`;
  if (state.deferred_count > 0) line += ` · ${state.deferred_count} with live session`;
  if (state.failed_count > 0) line += ` · ${state.failed_count} retrying`;
  if (state.dead_count > 0) line += ` · ${state.dead_count} need attention`;
  return line;
}
