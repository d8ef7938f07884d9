// The overlay's "Sync" tab: the sync status (main's while someone is signed in, the local counts
// otherwise) and a push/pull run in main. Mounted only while shown, so its polling stops with it.
import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../../../platform';
import type { CloudSyncStatus } from '../../../services/cloudSync';
import type { NotificationManager } from '../../../services/notifications/notificationManager';
import { STATUS_REFRESH_MS, statusTiles, summaryText, syncLine } from './overlayModel';
import type { OverlaySources } from './overlaySources';

const TAG = '[DEBUG_OVERLAY]';

export function SyncTab({ sources, manager, signedIn }: { sources: OverlaySources; manager: NotificationManager; signedIn: boolean }) {
  const [status, setStatus] = useState<CloudSyncStatus | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const read = useCallback(
    async (quiet: boolean) => {
      if (!quiet) setBusy(true);
      try {
        const next = await sources.syncStatus(signedIn);
        if (!alive.current) return;
        setStatus(next);
        setMessage(next.error);
      } catch (error) {
        const text = errorText(error);
        console.error(`${TAG} Failed to read sync status:`, text);
        if (alive.current) setMessage(text);
      } finally {
        if (!quiet && alive.current) setBusy(false);
      }
    },
    [sources, signedIn],
  );

  useEffect(() => {
    void read(false);
    const timer = setInterval(() => void read(true), STATUS_REFRESH_MS);
    return () => clearInterval(timer);
  }, [read]);

  const run = async () => {
    setBusy(true);
    setMessage('Running push/pull sync cycle...');
    try {
      const summary = await sources.syncNow();
      await read(true);
      const text = summaryText(summary);
      if (alive.current) setMessage(text);
      void manager.showSimple('Sync Complete', text, 'success');
    } catch (error) {
      const text = errorText(error);
      console.error(`${TAG} Manual sync failed:`, text);
      if (alive.current) setMessage(text);
      void manager.showSimple('Sync Failed', text, 'error');
    } finally {
      if (alive.current) setBusy(false);
    }
  };

  return (
    <div className="dbo-tab" data-tab="sync">
      <section className="dbo-section" aria-label="Cloud Sync">
        <h4>Cloud Sync</h4>
        <p className="dbo-line" data-sync-line>
          {syncLine(status)}
        </p>
        {message && (
          <p className="dbo-line dbo-message" role="status">
            {message}
          </p>
        )}
        <div className="dev-actions">
          <button type="button" className="dev-button" disabled={busy || status?.mode !== 'ready'} onClick={() => void run()}>
            {busy ? 'Syncing...' : 'Run push/pull sync'}
          </button>
          <button type="button" className="dev-button" disabled={busy} onClick={() => void read(false)}>
            Refresh status
          </button>
        </div>
      </section>
      <section className="dbo-section" aria-label="Sync Status">
        <h4>Sync Status</h4>
        <dl className="dev-stats dbo-tiles">
          {statusTiles(status).map(([label, value]) => (
            <div key={label}>
              <dt>{label}</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </dl>
      </section>
    </div>
  );
}
