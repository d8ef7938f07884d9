// The "Debug Overlay" tab of Diagnostics: a compact panel over this window's debug controls and
// tracking context, test notifications, today's entries and cloud sync. The tabs' polls live in
// their own panels, mounted only while shown and unfolded; the progress run lives here, so it
// finishes whatever the tab.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useAuth } from '../../../services/auth/AuthProvider';
import { useDebugControls } from '../../../services/debug/DebugProvider';
import type { NotificationLogEntry, NotificationManager } from '../../../services/notifications/notificationManager';
import type { NotificationResult } from '../../../services/notifications/notificationTemplates';
import { useTimeTracking } from '../../../services/tracking/TimeTrackingProvider';
import { DatabaseTab } from './DatabaseTab';
import { NotificationsTab } from './NotificationsTab';
import { OVERLAY_TABS, PROGRESS_STEP, PROGRESS_STEP_MS, TIMER_SPEEDS, type OverlayTab } from './overlayModel';
import { relaySources, type OverlaySources } from './overlaySources';
import { SyncTab } from './SyncTab';
import { TrackingTab } from './TrackingTab';
import './debugOverlay.css';

export interface DebugOverlayProps {
  /** Tests give their own; the page uses main's through the relay. */
  sources?: OverlaySources;
  manager?: NotificationManager;
}

function useProgressRun(manager: NotificationManager, remember: (id: string) => void) {
  const [progress, setProgress] = useState(0);
  const timer = useRef<ReturnType<typeof setInterval> | null>(null);
  useEffect(
    () => () => {
      if (timer.current) clearInterval(timer.current);
    },
    [],
  );
  const start = useCallback(async () => {
    if (timer.current) clearInterval(timer.current);
    const id = `progress-${Date.now()}`;
    remember(id);
    setProgress(0);
    await manager.show({
      id,
      title: 'Syncing Data',
      message: 'Uploading your time tracking data to the cloud...',
      notificationType: 'info',
      sound: false,
      persistent: true,
      actions: [],
      progress: 0,
    });
    let step = 0;
    const made = setInterval(() => {
      step += 1;
      // Rounded, so ten steps land on 1 exactly.
      const value = Math.min(1, Math.round(step * PROGRESS_STEP * 1000) / 1000);
      setProgress(value);
      void manager.updateProgress(id, value);
      if (value < 1) return;
      clearInterval(made);
      if (timer.current === made) timer.current = null;
      void manager
        .dismiss(id)
        .then(() => manager.showSimple('Sync Complete', 'All data synced successfully!', 'success'))
        .then((result) => result.notificationId && remember(result.notificationId));
    }, PROGRESS_STEP_MS);
    timer.current = made;
  }, [manager, remember]);
  return { progress, start };
}

// The manager stays out of every window's first load (main loads it with its automations).
const loadManager = () => import('../../../services/notifications/notificationManager').then((m) => m.getNotificationManager());

export function DebugOverlay({ sources = relaySources, manager: given }: DebugOverlayProps) {
  const [manager, setManager] = useState<NotificationManager | null>(given ?? null);
  useEffect(() => {
    if (given) return;
    let live = true;
    void loadManager().then((made) => live && setManager(made));
    return () => {
      live = false;
    };
  }, [given]);
  return manager ? <OverlayPanel sources={sources} manager={manager} /> : null;
}

function OverlayPanel({ sources, manager }: { sources: OverlaySources; manager: NotificationManager }) {
  const debug = useDebugControls();
  const tracking = useTimeTracking();
  const { user } = useAuth();
  const [tab, setTab] = useState<OverlayTab>('tracking');
  const [folded, setFolded] = useState(false);
  const [log, setLog] = useState<NotificationLogEntry[]>(() => manager.getEventLog());
  const [lastId, setLastId] = useState<string | null>(null);
  useEffect(() => manager.onLogUpdate(setLog), [manager]);
  const remember = useCallback((id: string) => setLastId(id), []);
  const onShown = useCallback((result: NotificationResult) => {
    if (result.notificationId) setLastId(result.notificationId);
  }, []);
  const { progress, start } = useProgressRun(manager, remember);
  const activity = tracking.registerActivity;

  return (
    <section className="dbo" aria-label="Debug overlay" onKeyDown={() => activity()} onMouseMove={() => activity()}>
      <header className="dbo-head">
        <strong className="dbo-title">DEBUG</strong>
        <div className="dbo-speeds" role="group" aria-label="Timer speed">
          {TIMER_SPEEDS.map((speed) => (
            <button
              key={speed}
              type="button"
              className={debug.timerSpeed === speed ? 'dev-button is-active' : 'dev-button'}
              aria-pressed={debug.timerSpeed === speed}
              onClick={() => debug.setTimerSpeed(speed)}
            >
              {speed}x
            </button>
          ))}
        </div>
        <button
          type="button"
          className="dev-button dev-fold"
          aria-label={folded ? 'Expand debugger' : 'Collapse debugger'}
          onClick={() => setFolded((f) => !f)}
        >
          {folded ? '+' : '–'}
        </button>
      </header>
      {!folded && (
        <>
          <div className="dbo-tabs" role="tablist" aria-label="Debug overlay tabs">
            {OVERLAY_TABS.map((t) => (
              <button
                key={t.id}
                type="button"
                role="tab"
                aria-selected={tab === t.id}
                className={tab === t.id ? 'dev-tab is-selected' : 'dev-tab'}
                onClick={() => setTab(t.id)}
              >
                {t.label}
              </button>
            ))}
          </div>
          <div className="dbo-body">
            {tab === 'tracking' && <TrackingTab />}
            {tab === 'notifications' && (
              <NotificationsTab manager={manager} log={log} lastId={lastId} progress={progress} onShown={onShown} onProgress={() => void start()} />
            )}
            {tab === 'database' && <DatabaseTab sources={sources} manager={manager} />}
            {tab === 'sync' && <SyncTab sources={sources} manager={manager} signedIn={Boolean(user)} />}
          </div>
        </>
      )}
    </section>
  );
}
