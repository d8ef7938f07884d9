// This window's sync engine. Each window has its own state; the regular callers run in "main".
import { isDesktopHost } from '../../platform';
import { isSupabaseConfigured, loadSupabase } from '../supabaseClient';
import {
  applyCloudSyncBatch,
  claimSyncOutboxEvents,
  getSyncSnapshotLocal,
  markSyncOutboxEventsFailed,
  markSyncOutboxEventsSynced,
} from '../localDb/sync';
import { createCloudPush, type PushOptions } from './push';

export { createCloudPush, PUSH_MIN_INTERVAL_MS, type CloudPush, type PushDeps, type PushNative } from './push';

const cloudPush = createCloudPush({
  native: {
    claim: claimSyncOutboxEvents,
    snapshot: getSyncSnapshotLocal,
    markSynced: markSyncOutboxEventsSynced,
    markFailed: markSyncOutboxEventsFailed,
    apply: applyCloudSyncBatch,
  },
  client: loadSupabase,
  available: () => isDesktopHost() && isSupabaseConfigured,
});

export function pushLocalChanges(reason = 'manual', options: PushOptions = {}): Promise<void> {
  return cloudPush.pushLocalChanges(reason, options);
}

export function pushNow(reason = 'manual'): Promise<void> {
  return cloudPush.pushNow(reason);
}
