// The sync loop (a push, then a pull, at start and every 45 s) and the on-demand push-then-pull.
import type { CloudPullSummary } from './pull';

export const SYNC_LOOP_INTERVAL_MS = 45_000;

/** What each applied type makes the open pages re-read. */
const KIND_OF_TYPE: Record<string, string> = {
  profile: 'profile',
  client: 'clients',
  project: 'projects',
  time_entry: 'time-entries',
  activity_entry: 'time-entries',
  app_entry: 'time-entries',
  app_icon: 'time-entries',
  app_category: 'time-entries',
  autostart_rule: 'app-rules',
};

export interface LoopDeps {
  push: (reason: string) => Promise<void>;
  pushNow: (reason: string) => Promise<void>;
  pull: (reason: string) => Promise<CloudPullSummary | null>;
  available: () => boolean;
  broadcast: (kind: string) => void;
  log?: { error: (...args: unknown[]) => void };
}

export interface SyncLoop {
  startCloudSync: () => void;
  stopCloudSync: () => void;
  syncNow: (reason?: string) => Promise<CloudPullSummary | null>;
  running: () => boolean;
}

/** The page kinds a pull's applied batches touch, each once, in pull order. */
export function changedKinds(summary: CloudPullSummary | null): string[] {
  const kinds: string[] = [];
  for (const batch of summary?.batches ?? []) {
    const kind = KIND_OF_TYPE[batch.entity_type];
    const changed = (batch.applied_count ?? 0) + (batch.deleted_count ?? 0) > 0;
    if (kind && changed && !kinds.includes(kind)) kinds.push(kind);
  }
  return kinds;
}

export function createSyncLoop(deps: LoopDeps): SyncLoop {
  const log = deps.log ?? console;
  let timer: ReturnType<typeof setInterval> | null = null;

  async function pullAndTell(reason: string): Promise<CloudPullSummary | null> {
    const summary = await deps.pull(reason);
    for (const kind of changedKinds(summary)) deps.broadcast(kind);
    return summary;
  }

  async function step(reason: string): Promise<void> {
    try {
      await deps.push(reason);
      await pullAndTell(reason);
    } catch (error) {
      log.error('[SYNC_LOOP] Sync step failed:', error instanceof Error ? error.message : String(error));
    }
  }

  return {
    startCloudSync() {
      if (timer !== null || !deps.available()) return;
      void step('startup');
      timer = setInterval(() => void step('interval'), SYNC_LOOP_INTERVAL_MS);
    },
    stopCloudSync() {
      if (timer !== null) clearInterval(timer);
      timer = null;
    },
    async syncNow(reason = 'manual') {
      await deps.pushNow(reason);
      return pullAndTell(reason);
    },
    running: () => timer !== null,
  };
}
