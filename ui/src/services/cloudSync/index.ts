// This window's sync engine. Only "main" runs it: the other windows hold no hosted session and
// reach main's engine through the hosted relay; the outbox counters are a local read anywhere.
import { currentView, isDesktopHost } from '../../platform';
import { isSupabaseConfigured, loadSupabase } from '../supabaseClient';
import { UserCommands } from '../user/userCommands';
import { broadcastDataChanged } from '../dataChanged';
import {
  applyCloudSyncBatch,
  claimSyncOutboxEvents,
  getCloudPullStateLocal,
  getSyncOutboxStatus,
  getSyncSnapshotLocal,
  markSyncOutboxEventsFailed,
  markSyncOutboxEventsSynced,
} from '../localDb/sync';
import { createCloudPush, type PushOptions } from './push';
import { readBackRefused } from './testSetting';
import { createCloudPull, type CloudPullSummary } from './pull';
import { createSyncLoop } from './loop';
import { createAutoSync } from './autoSync';
import { readCloudSyncStatus, readOutboxStatus, type CloudSyncStatus, type SyncOutboxState } from './status';

export { createCloudPull, PULL_TABLES, type CloudPullSummary } from './pull';
export { createSyncLoop, changedKinds, SYNC_LOOP_INTERVAL_MS } from './loop';
export { createAutoSync, AUTO_SYNC_INTERVAL_MS, BACKGROUND_SYNC_EVENT } from './autoSync';
export { outboxLine, type CloudSyncStatus, type SyncOutboxState } from './status';

const isMainWindow = () => {
  const view = currentView();
  return view !== 'dashboard' && view !== 'mini';
};
const engineAvailable = () => isDesktopHost() && isSupabaseConfigured && isMainWindow();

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
  available: engineAvailable,
  readBackRefused: () => readBackRefused(),
});

export function pushLocalChanges(reason = 'manual', options: PushOptions = {}): Promise<void> {
  return cloudPush.pushLocalChanges(reason, options);
}

export function pushNow(reason = 'manual'): Promise<void> {
  return cloudPush.pushNow(reason);
}

const cloudPull = createCloudPull({
  native: { pullState: getCloudPullStateLocal, apply: applyCloudSyncBatch },
  client: loadSupabase,
  available: engineAvailable,
});

const syncLoop = createSyncLoop({
  push: (reason) => cloudPush.pushLocalChanges(reason),
  pushNow: (reason) => cloudPush.pushNow(reason),
  pull: (reason) => cloudPull.pullRemoteChanges(reason),
  available: engineAvailable,
  broadcast: broadcastDataChanged,
});

const autoSync = createAutoSync({
  desktop: isDesktopHost,
  view: currentView,
  readSetting: async () => {
    const flag = (await UserCommands.getCurrentUser())?.background_sync;
    return flag === true || flag === 1;
  },
  syncNow: (reason) => syncLoop.syncNow(reason),
});

export function pullRemoteChanges(reason = 'manual'): Promise<CloudPullSummary | null> {
  return cloudPull.pullRemoteChanges(reason);
}

export function restoreFromCloud(reason = 'restore'): Promise<CloudPullSummary | null> {
  return cloudPull.restoreFromCloud(reason);
}

export function syncNow(reason = 'manual'): Promise<CloudPullSummary | null> {
  return syncLoop.syncNow(reason);
}

export function startCloudSync(): void {
  syncLoop.startCloudSync();
}

export function stopCloudSync(): void {
  syncLoop.stopCloudSync();
}

export function initializeAppServices(): Promise<void> {
  return autoSync.initializeAppServices();
}

export function getCloudSyncStatus(): Promise<CloudSyncStatus> {
  return readCloudSyncStatus({
    desktop: isDesktopHost,
    configured: () => isSupabaseConfigured,
    client: loadSupabase,
    snapshot: getSyncSnapshotLocal,
    outbox: getSyncOutboxStatus,
  });
}

export function getOutboxStatus(): Promise<SyncOutboxState | null> {
  return readOutboxStatus({ desktop: isDesktopHost, outbox: getSyncOutboxStatus });
}
