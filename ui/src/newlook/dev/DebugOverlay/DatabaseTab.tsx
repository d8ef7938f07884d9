// The overlay's "Database" tab: today's entries from this device's store or the signed-in account's
// hosted rows (read in main), the unlink, and the disabled debug query. Mounted only while shown,
// so its polling stops with it.
import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../../../platform';
import type { NotificationManager } from '../../../services/notifications/notificationManager';
import { getTodayTimeEntries } from '../../../services/localDb/timeEntries';
import { entryCard, LIST_REFRESH_MS, unsyncedCount, type EntryLike } from './overlayModel';
import type { OverlaySources } from './overlaySources';

type ListChoice = 'local' | 'cloud';
const TAG = '[DEBUG_OVERLAY]';

export function DatabaseTab({ sources, manager }: { sources: OverlaySources; manager: NotificationManager }) {
  const [choice, setChoice] = useState<ListChoice>('local');
  const [local, setLocal] = useState<EntryLike[]>([]);
  const [cloud, setCloud] = useState<EntryLike[]>([]);
  const [loading, setLoading] = useState(false);
  const [busy, setBusy] = useState(false);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const loadLocal = useCallback(async () => {
    console.log(TAG, 'Loading local entries');
    try {
      const entries = await getTodayTimeEntries();
      console.log(TAG, `Loaded ${entries.length} local entries`);
      if (alive.current) setLocal(entries);
    } catch (error) {
      console.error(TAG, 'Failed to load local entries:', errorText(error));
    }
  }, []);
  const loadCloud = useCallback(async () => {
    try {
      const entries = await sources.cloudEntriesToday();
      if (alive.current) setCloud(entries);
    } catch (error) {
      // The old list stays.
      console.error(`${TAG} ❌ Failed to load cloud entries:`, errorText(error));
    }
  }, [sources]);
  const load = useCallback(
    async (shown: ListChoice, quiet: boolean) => {
      if (!quiet) setLoading(true);
      try {
        await Promise.all([loadLocal(), shown === 'cloud' ? loadCloud() : Promise.resolve()]);
      } finally {
        if (!quiet && alive.current) setLoading(false);
      }
    },
    [loadLocal, loadCloud],
  );

  useEffect(() => {
    void load(choice, false);
    const timer = setInterval(() => void load(choice, true), LIST_REFRESH_MS);
    return () => clearInterval(timer);
  }, [choice, load]);

  const unlink = async () => {
    setBusy(true);
    try {
      await sources.unlink();
      void manager.showSimple('Unlinked', 'Device unlinked from cloud account. Restart to re-run auth.', 'success');
    } catch (error) {
      const text = errorText(error);
      console.error(`${TAG} Unlink error:`, text);
      void manager.showSimple('Unlink Failed', text, 'error');
    } finally {
      if (alive.current) setBusy(false);
    }
  };

  const debugQuery = () => {
    console.log('[DEBUG] Supabase debug query disabled (local only)');
    void manager.showSimple('Debug', 'Supabase disabled; local DB only', 'info');
  };

  const shown = choice === 'cloud' ? cloud : local;
  const cards = shown.map(entryCard);
  return (
    <div className="dbo-tab" data-tab="database">
      <div className="dev-actions">
        <button type="button" className="dev-button is-danger" disabled={busy} onClick={() => void unlink()}>
          {busy ? '⏳ Working...' : '🔓 Unlink cloud account (dev)'}
        </button>
      </div>
      <div className="dev-actions">
        <div className="dbo-choice" role="group" aria-label="Entry list">
          <button type="button" className="dev-button" aria-pressed={choice === 'local'} onClick={() => setChoice('local')}>
            📁 Local
          </button>
          <button type="button" className="dev-button" aria-pressed={choice === 'cloud'} onClick={() => setChoice('cloud')}>
            ☁️ Cloud
          </button>
        </div>
        <span className="dbo-count">Entries: {shown.length}</span>
        <span className="dbo-count">Unsynced: {unsyncedCount(local)}</span>
      </div>
      <div className="dev-actions">
        <button type="button" className="dev-button" onClick={() => void load(choice, false)}>
          🔄 Refresh
        </button>
        <button type="button" className="dev-button" onClick={debugQuery}>
          🔍 Debug Query
        </button>
      </div>
      {loading ? (
        <p className="dev-empty">Loading...</p>
      ) : cards.length === 0 ? (
        <p className="dev-empty">No entries today</p>
      ) : (
        <ul className="dbo-entries" aria-label={choice === 'cloud' ? 'Cloud entries' : 'Local entries'}>
          {cards.map((card) => (
            <li key={card.key} className="dbo-entry" data-entry-id={card.key}>
              <div className="dbo-entry__head">
                <span>
                  {card.icon} {card.type}
                </span>
                {card.active && <span className="dev-badge">ACTIVE</span>}
                {card.unsynced && <span className="dev-badge is-warn">UNSYNCED</span>}
              </div>
              <dl className="dbo-entry__facts">
                {card.start && <Fact label="Start:" value={card.start} />}
                {card.end && <Fact label="End:" value={card.end} />}
                <Fact label="Duration:" value={card.duration} />
                <Fact label="Productive:" value={card.productive} />
                <Fact label="Idle:" value={card.idle} />
                {card.switches !== null && <Fact label="Switches:" value={String(card.switches)} />}
              </dl>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function Fact({ label, value }: { label: string; value: string }) {
  return (
    <div>
      <dt>{label}</dt>
      <dd>{value}</dd>
    </div>
  );
}
