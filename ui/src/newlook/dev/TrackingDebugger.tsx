// The "Tracking Debugger" tab: what this window's tracking clock believes, live, with the foreground
// app, the rule counts, today's entries and the table browser. It only reads, except the metrics
// stream's start and stop.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { errorText, invoke, subscribe } from '../../platform';
import { getActiveAppWindow, type ActiveAppWindow } from '../../services/localDb/activity';
import { getAppRules } from '../../services/localDb/appRules';
import { getTodayTimeEntries, type TimeEntry } from '../../services/localDb/timeEntries';
import { useTimeTracking } from '../../services/tracking/TimeTrackingProvider';
import { TableBrowser } from './TableBrowser';
import {
  APP_SEGMENT_MIN_S,
  AWAY_AFTER_IDLE_S,
  ENTRIES_SHOWN,
  EVENTS_SHOWN,
  SWITCH_COOLDOWN_S,
  clockText,
  cooldownRemaining,
  debuggerPills,
  lastActivityAge,
  partText,
  timeOfDay,
} from './trackingDebuggerModel';

const ENTRIES_MS = 5000;
const RULES_MS = 10000;
const FOREGROUND_MS = 2000;
const NONE = '--';

/** Runs `read` now and every `ms` while mounted. */
function usePoll(read: () => Promise<void> | void, ms: number) {
  const latest = useRef(read);
  useEffect(() => {
    latest.current = read;
  });
  useEffect(() => {
    void latest.current();
    const timer = setInterval(() => void latest.current(), ms);
    return () => clearInterval(timer);
  }, [ms]);
}

function Card({ title, note, tag, wide, children }: { title: string; note?: string; tag?: ReactNode; wide?: boolean; children: ReactNode }) {
  return (
    <section className={wide ? 'dev-card dev-card--wide' : 'dev-card'} aria-label={title}>
      <header className="dev-card__head">
        <div>
          <h3>{title}</h3>
          {note && <p>{note}</p>}
        </div>
        {tag}
      </header>
      {children}
    </section>
  );
}

function Stat({ label, value, note }: { label: string; value: ReactNode; note?: string }) {
  return (
    <div className="dev-stat">
      <dt>{label}</dt>
      <dd>{value}</dd>
      {note && <small>{note}</small>}
    </div>
  );
}

function AutoStartCard() {
  const [counts, setCounts] = useState<{ total: number; enabled: number } | null>(null);
  const [foreground, setForeground] = useState<ActiveAppWindow | null>(null);
  usePoll(async () => {
    try {
      const rules = await getAppRules();
      setCounts({ total: rules.length, enabled: rules.filter((rule) => rule.trigger_enabled === true).length });
    } catch (error) {
      console.warn('[TRACKING_DEBUGGER] Failed to read app rules', errorText(error));
    }
  }, RULES_MS);
  usePoll(async () => {
    try {
      setForeground(await getActiveAppWindow());
    } catch (error) {
      console.warn('[TRACKING_DEBUGGER] Failed to read the foreground app', errorText(error));
    }
  }, FOREGROUND_MS);
  return (
    <Card title="Auto-start diagnostics" note="Foreground app + rule counts" tag={<span className="dev-tag">Rules {counts?.enabled ?? 0}/{counts?.total ?? 0}</span>}>
      <table className="dev-table dev-table--pairs">
        <tbody>
          <tr><th>Foreground app</th><td>{foreground?.app_name || NONE}</td></tr>
          <tr><th>Executable path</th><td>{foreground?.exe_path || NONE}</td></tr>
          <tr><th>Window title</th><td>{foreground?.window_title || NONE}</td></tr>
        </tbody>
      </table>
    </Card>
  );
}

function MetricsCard({ isTracking }: { isTracking: boolean }) {
  const [stream, setStream] = useState(false);
  const [metrics, setMetrics] = useState<unknown>(null);
  const on = stream && isTracking;
  useEffect(() => {
    if (!on) return;
    let live = true;
    let started = false;
    invoke('start_metrics_tracking')
      .then(() => {
        started = true;
        if (!live) void invoke('stop_metrics_tracking').catch(() => undefined);
      })
      .catch((error: unknown) => console.warn('[TRACKING_DEBUGGER] Unable to start metrics tracking', errorText(error)));
    const stop = subscribe('activity-metrics', (payload) => {
      if (live) setMetrics(payload);
    });
    return () => {
      live = false;
      stop();
      setMetrics(null);
      if (started) void invoke('stop_metrics_tracking').catch(() => undefined);
    };
  }, [on]);
  return (
    <Card
      title="Activity matrix"
      note="Input + pointer"
      tag={
        <div className="dev-actions">
          <span className="dev-tag">{isTracking ? 'Waiting…' : 'Inactive'}</span>
          <button type="button" className="dev-button" onClick={() => setStream((s) => !s)}>
            {stream ? 'Stop stream' : 'Start stream'}
          </button>
        </div>
      }
    >
      {metrics && typeof metrics === 'object' ? (
        <pre className="dev-pre">{JSON.stringify(metrics, null, 2)}</pre>
      ) : (
        <p className="dev-empty">{isTracking ? 'No metrics yet (waiting for stream)' : 'Start tracking to stream activity metrics'}</p>
      )}
    </Card>
  );
}

function TodayEntriesCard({ runningId }: { runningId: string | null }) {
  const [entries, setEntries] = useState<TimeEntry[]>([]);
  const [refreshing, setRefreshing] = useState(false);
  const refresh = useCallback(async () => {
    setRefreshing(true);
    try {
      setEntries(await getTodayTimeEntries());
    } catch (error) {
      console.warn('[TRACKING_DEBUGGER] Failed to read today\'s entries', errorText(error));
    } finally {
      setRefreshing(false);
    }
  }, []);
  usePoll(refresh, ENTRIES_MS);
  return (
    <Card
      title="Today's entries"
      wide
      tag={
        <div className="dev-actions">
          <span className="dev-tag">{refreshing ? 'Refreshing…' : `${entries.length} records`}</span>
          <button type="button" className="dev-button" onClick={() => void refresh()}>
            Refresh
          </button>
        </div>
      }
    >
      {entries.length === 0 ? (
        <p className="dev-empty">No entries logged today</p>
      ) : (
        <div className="dev-table-wrap">
          <table className="dev-table">
            <thead>
              <tr>
                {['Type', 'Start', 'End', 'Prod', 'Idle', 'Break', 'Status'].map((h) => (
                  <th key={h}>{h}</th>
                ))}
              </tr>
            </thead>
            <tbody>
              {entries.slice(0, ENTRIES_SHOWN).map((entry) => (
                <tr key={entry.id} className={entry.id === runningId ? 'is-running' : undefined}>
                  <td>{entry.entry_type}</td>
                  <td>{timeOfDay(entry.start_time)}</td>
                  <td>{entry.end_time ? timeOfDay(entry.end_time) : '\u2014'}</td>
                  <td>{partText(entry.productive_time)}</td>
                  <td>{partText(entry.idle_time)}</td>
                  <td>{partText(entry.break_time)}</td>
                  <td>
                    {entry.is_active ? 'ACTIVE' : 'done'}
                    {entry.synced === 0 && <span className="dev-badge">UNSYNCED</span>}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </Card>
  );
}

export function TrackingDebugger() {
  const t = useTimeTracking();
  const [folded, setFolded] = useState(false);
  const threshold = t.idleThresholdSeconds;
  const nowMs = t.liveLastTickMs || Date.now();
  const inputs = {
    isTracking: t.isTracking,
    activityStatus: t.activityStatus,
    idleThresholdSeconds: threshold,
    idleAnchorTime: t.idleAnchorTime,
    lastActivityTime: t.lastActivityTime,
    contextSwitchesEffective: t.contextSwitchesEffective,
    lastContextSwitchAt: t.lastContextSwitchAt,
    nowMs,
  };
  const pills = debuggerPills(inputs);
  const age = lastActivityAge(inputs);
  const cooldown = cooldownRemaining(inputs);
  const switchAt = t.lastContextSwitchAt ? Date.parse(t.lastContextSwitchAt) : NaN;
  // Newest first, as the tracking context keeps them.
  const events = t.recentActivityEvents.slice(0, EVENTS_SHOWN);
  return (
    <div className="dev-tracking">
      <header className="dev-card__head">
        <div>
          <span className="dev-eyebrow">Diagnostics</span>
          <h2>Matrix Debugger</h2>
        </div>
        <button
          type="button"
          className="dev-button dev-fold"
          aria-label={folded ? 'Expand debugger' : 'Collapse debugger'}
          aria-expanded={!folded}
          onClick={() => setFolded((f) => !f)}
        >
          {folded ? '+' : '-'}
        </button>
      </header>
      {!folded && (
        <>
          <ul className="dev-pills" aria-label="Tracking state">
            {pills.map((pill) => (
              <li key={pill.label} className="dev-pill">
                <span>{pill.label}</span>
                <strong>{pill.value}</strong>
              </li>
            ))}
          </ul>
          <div className="dev-grid">
            <AutoStartCard />
            <Card
              title="Time matrix"
              note="Live numbers (no delay)"
              tag={t.currentEntry ? <span className="dev-tag">Started {timeOfDay(t.currentEntry.start_time)}</span> : undefined}
            >
              <dl className="dev-stats">
                <Stat label="Session duration" value={clockText(t.liveSessionSeconds)} note="Elapsed this entry" />
                <Stat label="Total hours today" value={clockText(t.liveTotalSeconds)} note="Productive + idle + break" />
                <Stat label="Productive today" value={clockText(t.liveProductiveSeconds)} note="Active activity" />
                <Stat label="Idle today" value={clockText(t.liveIdleSeconds)} note="After idle rule hits" />
                <Stat label="Break today" value={clockText(t.liveBreakSeconds)} note="Break sessions + template breaks" />
                <Stat label="Idle threshold" value={`${threshold}s`} note={`Away ${AWAY_AFTER_IDLE_S}s after idle`} />
              </dl>
            </Card>
            <MetricsCard isTracking={t.isTracking} />
            <Card
              title="Activity events"
              note={`${t.recentActivityEvents.length} recent events`}
              tag={
                <div className="dev-actions">
                  <span className="dev-tag">Last activity {age === null ? NONE : `${age}s ago`}</span>
                  <span className="dev-tag">At {timeOfDay(t.lastActivityTime, NONE)}</span>
                  <span className="dev-tag">Mic hold {t.micHoldActive ? 'on' : 'off'}</span>
                </div>
              }
            >
              {events.length === 0 ? (
                <p className="dev-empty">No activity events yet</p>
              ) : (
                <ul className="dev-events">
                  {events.map((event, i) => (
                    <li key={`${event.timestamp}-${i}`}>
                      <strong>{event.type}</strong>
                      <span>{event.label}</span>
                      <time>{timeOfDay(event.timestamp, NONE)}</time>
                      <span>{Math.max(0, Math.floor((nowMs - event.timestamp) / 1000))}s ago</span>
                    </li>
                  ))}
                </ul>
              )}
            </Card>
            <Card title="App switching" note="Raw vs filtered counts">
              <dl className="dev-stats">
                <Stat label="Raw switches" value={t.contextSwitchesRaw} />
                <Stat label="Effective switches" value={t.contextSwitchesEffective} />
                <Stat label="Cooldown remaining" value={cooldown === null ? NONE : `${cooldown}s`} />
                <Stat label="Cooldown threshold" value={`${SWITCH_COOLDOWN_S}s`} />
                <Stat label="Last switch" value={Number.isFinite(switchAt) ? timeOfDay(switchAt, NONE) : NONE} />
                <Stat label="Last switch age" value={Number.isFinite(switchAt) ? `${Math.max(0, Math.floor((nowMs - switchAt) / 1000))}s` : NONE} />
                <Stat label="Last app" value={t.lastContextSwitchApp || NONE} />
                <Stat label="App segment min" value={`${APP_SEGMENT_MIN_S}s`} />
              </dl>
            </Card>
            <TodayEntriesCard runningId={t.currentEntry?.id ?? null} />
            <TableBrowser />
            <Card title="Rules in play" wide>
              <ul className="dev-rules">
                <li>Inactive state: no countdown until tracking starts; idle countdown resets on start.</li>
                <li>Active → Idle when no input for {threshold}s, Idle → Away {AWAY_AFTER_IDLE_S}s after that.</li>
                <li>Break sessions and template breaks route time to break; work/meeting sessions split into productive vs idle.</li>
                <li>Session + total timers update every 250ms so UI stays in sync with the database values.</li>
                <li>
                  App segments under {APP_SEGMENT_MIN_S}s merge into the previous segment. Raw switches count every app name change; effective switches require {SWITCH_COOLDOWN_S}s.
                </li>
              </ul>
            </Card>
          </div>
        </>
      )}
    </div>
  );
}
