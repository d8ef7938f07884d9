// Stands in for the pull side of the cloud sync engine until it exists: a restore pulls nothing,
// every other operation resolves at once. The start-up routing calls these names; the push is
// services/cloudSync, and pull work replaces this file.
import type { CloudPullSummary } from '../syncChip';

export async function restoreFromCloud(_reason: string): Promise<CloudPullSummary | null> {
  return null;
}

export function startSyncLoop(): void {}

export function stopSyncLoop(): void {}

export async function initializeAppServices(): Promise<void> {}
