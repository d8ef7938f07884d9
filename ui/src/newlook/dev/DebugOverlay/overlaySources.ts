// Where the overlay's hosted figures come from. The dashboard holds no session, so the cloud list,
// the sync status, the push/pull run and the unlink are asked of the main window; signed out, the
// status is the local store's own counts.
import { isDesktopHost } from '../../../platform';
import type { CloudPullSummary, CloudSyncStatus } from '../../../services/cloudSync';
import { readCloudSyncStatus } from '../../../services/cloudSync/status';
// By path: the folder's index brings main's relay host and sync engine along.
import { hostedRelay } from '../../../services/hostedRelay/relayClient';
import { NOT_SIGNED_IN, SYNC_NOW_RELAY_TIMEOUT_MS, type RelayAnswer } from '../../../services/hostedRelay/protocol';
import { getSyncOutboxStatus, getSyncSnapshotLocal } from '../../../services/localDb/sync';
import { isSupabaseConfigured } from '../../../services/supabaseClient';
import type { EntryLike } from './overlayModel';

export interface OverlaySources {
  cloudEntriesToday(): Promise<EntryLike[]>;
  /** Main's status while someone is signed in, else the local one with mode "signed-out". */
  syncStatus(signedIn: boolean): Promise<CloudSyncStatus>;
  syncNow(): Promise<CloudPullSummary | null>;
  unlink(): Promise<void>;
}

function dataOf<T>(answer: RelayAnswer<T>): T | null {
  if (answer.error) throw new Error(answer.error.message);
  return answer.data;
}

function localStatus(): Promise<CloudSyncStatus> {
  // Read with the hosted side off so nothing asks for a session here; the flag is then the build's.
  return readCloudSyncStatus({
    desktop: isDesktopHost,
    configured: () => false,
    client: () => Promise.reject(new Error('no hosted client in this window')),
    snapshot: getSyncSnapshotLocal,
    outbox: getSyncOutboxStatus,
  }).then((status) => ({ ...status, isSupabaseConfigured }));
}

export const relaySources: OverlaySources = {
  async cloudEntriesToday() {
    const rows = dataOf(await hostedRelay.call<EntryLike[]>('debug.cloudEntriesToday'));
    return Array.isArray(rows) ? rows : [];
  },
  async syncStatus(signedIn) {
    if (!signedIn) return localStatus();
    const answer = await hostedRelay.call<CloudSyncStatus>('sync.status');
    // Main holds no session (yet or any more): signed out, whatever the mirror last said.
    if (answer.error?.code === NOT_SIGNED_IN.code) return localStatus();
    const status = dataOf(answer);
    if (!status) throw new Error('no sync status');
    return status;
  },
  async syncNow() {
    const answer = dataOf(await hostedRelay.call<{ summary: CloudPullSummary | null }>('sync.now', {}, SYNC_NOW_RELAY_TIMEOUT_MS));
    return answer?.summary ?? null;
  },
  async unlink() {
    dataOf(await hostedRelay.call('debug.unlink'));
  },
};
