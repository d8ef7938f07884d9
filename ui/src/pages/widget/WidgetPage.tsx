// The dashboard's page for the desktop widget: every moment the candle can say, each one a button
// that makes the real widget say it now; the quick controls and the widget's two switches; still
// pictures of every state; and what the widget promises never to do.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import type { DashboardPageProps } from '../../app/views/dashboardPages';
import { Icon } from '../../components/Icon';
import { clockStore } from '../../newlook/data/liveStores';
import { useRecords } from '../../newlook/data/dataHooks';
import { useSession } from '../../newlook/live/stores';
import { uiStore } from '../../newlook/live/uiStore';
import { PAGE_GUARD_RAILS } from '../../newlook/settings/rules/guardRails';
import { momentLines, sampleContext } from '../../newlook/settings/rules/momentSamples';
import { MOMENT_GROUPS, momentsOf } from '../../newlook/settings/rules/moments';
import { tryMomentOutcome, type TryOutcome } from '../../newlook/settings/tryMoment';
import { anyCheckInSuppressed, hasCheckInChoice, readCheckInSuppressMap, resolveCheckInSettings } from '../../services/checkIns/checkInSettings';
import { goalTotalText } from '../../services/coach/coachCopy';
import { useUser } from '../../services/user';
import { readWidgetPrefs, subscribeWidgetPrefs, updateWidgetPrefs, type WidgetPrefs } from '../../services/widget/widgetPrefs';
import type { WidgetMomentId } from '../../services/widget/widgetChannel';
import { pillTotal } from '../../widget/widgetRules';
import { previewContext, type PreviewProject } from '../../widget/previews/previewStates';
import { WidgetPreviews } from '../../widget/previews/WidgetPreviews';
import {
  calloutOf,
  chipTitle,
  HINT_ASKING,
  HINT_START,
  nowLine,
  statusText,
  statusTone,
  TRY_UNREACHABLE_PAGE_LOG,
  weekTotals,
} from './widgetPageTexts';
import './widgetPage.css';

const DEFAULT_GOAL_SECONDS = 8 * 3600;

function useWidgetPrefs(): [WidgetPrefs, (partial: Partial<WidgetPrefs>) => void] {
  const [prefs, setPrefs] = useState<WidgetPrefs>(readWidgetPrefs);
  useEffect(() => subscribeWidgetPrefs(setPrefs), []);
  const update = useCallback((partial: Partial<WidgetPrefs>) => setPrefs(updateWidgetPrefs(partial)), []);
  return [prefs, update];
}

interface MinuteClock {
  totalMinutes: number;
  sessionMinutes: number;
  activePct: number;
}

/** The clock store read in whole minutes: the page's words change at most once a minute. */
function useMinuteClock(): MinuteClock {
  const held = useRef<MinuteClock | null>(null);
  const read = () => {
    const c = clockStore.get();
    const next = { totalMinutes: Math.floor(c.totalSeconds / 60), sessionMinutes: Math.floor(c.sessionSeconds / 60), activePct: Math.round(c.activePct) };
    const was = held.current;
    if (was && was.totalMinutes === next.totalMinutes && was.sessionMinutes === next.sessionMinutes && was.activePct === next.activePct) return was;
    held.current = next;
    return next;
  };
  return useSyncExternalStore(clockStore.subscribe, read, read);
}

function useCheckIn(profile: Record<string, unknown> | null, projectIds: string): { enabled: boolean; intervalMinutes: number } | null {
  return useMemo(() => {
    if (!profile || typeof profile.id !== 'string') return null;
    const resolved = resolveCheckInSettings(profile, {
      legacyOptOut: anyCheckInSuppressed(readCheckInSuppressMap(), projectIds ? projectIds.split(',') : []),
      choiceMirror: hasCheckInChoice(profile.id),
      defaultOn: true,
    });
    return { enabled: resolved.enabled, intervalMinutes: resolved.intervalMinutes };
  }, [profile, projectIds]);
}

export interface WidgetPageProps extends Pick<DashboardPageProps, 'openSettings' | 'say'> {
  /** Makes the widget say a moment; the real one asks the main window. */
  tryMoment?: (key: string) => Promise<TryOutcome>;
}

const askMain = (key: string) => tryMomentOutcome(key, undefined, TRY_UNREACHABLE_PAGE_LOG);

export function WidgetPage({ openSettings, say, tryMoment = askMain }: WidgetPageProps) {
  const session = useSession();
  const clock = useMinuteClock();
  const { currentUser } = useUser();
  const profile = (currentUser ?? null) as Record<string, unknown> | null;
  const [prefs, updatePrefs] = useWidgetPrefs();
  const { records: weekRecords, loading: weekLoading } = useRecords('week');
  const [now] = useState(() => Date.now());
  const [hint, setHint] = useState(HINT_START);
  const [trying, setTrying] = useState<string | null>(null);
  const [speaking, setSpeaking] = useState<string | null>(null);
  const gone = useRef(false);
  useEffect(() => {
    gone.current = false;
    return () => {
      gone.current = true;
    };
  }, []);

  const project = session.project;
  const live = { tracking: session.tracking, onBreak: session.onBreak, project: project.name };
  const tone = statusTone(live);
  const callout = calloutOf(profile?.notifications_enabled !== false, prefs.enabled);
  const timeFormat = typeof profile?.time_format === 'string' ? profile.time_format : '12h';
  const goalSeconds = session.goalSeconds > 0 ? session.goalSeconds : DEFAULT_GOAL_SECONDS;
  const projects = session.projects;
  const projectIds = projects.map((p) => p.id).join(',');
  const checkIn = useCheckIn(profile, projectIds);

  // What each moment button says: the coach's preview wording on the page's own figures.
  const week = weekLoading ? null : weekTotals(weekRecords);
  const lines = useMemo(
    () =>
      momentLines(
        sampleContext({
          liveProject: project.real ? project.name : null,
          activeProjects: projects.map((p) => p.name),
          todaySeconds: clock.totalMinutes * 60,
          activePercent: clock.activePct,
          goalSeconds,
          isTracking: session.tracking,
          liveSessionSeconds: clock.sessionMinutes * 60,
          techniqueWorkMinutes: session.technique.workSeconds ? session.technique.workSeconds / 60 : null,
          week,
          checkInIntervalMinutes: checkIn?.intervalMinutes ?? 15,
          timeFormat,
          now,
        }),
      ),
    // The week's two figures, not the list, decide its line.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [project.real, project.name, projects, clock, goalSeconds, session.tracking, session.technique.workSeconds, week?.seconds, week?.days, checkIn?.intervalMinutes, timeFormat, now],
  );

  const stillProjects = useMemo<PreviewProject[]>(() => projects.filter((p) => p.real).map((p) => ({ id: p.id, name: p.name, color: p.color })), [projects]);
  const todayText = pillTotal(clock.totalMinutes * 60);
  const stills = useMemo(
    () =>
      previewContext({
        liveProject: project.real ? { id: project.id, name: project.name, color: project.color } : null,
        projects: stillProjects,
        todayText,
        goalText: goalTotalText(goalSeconds),
        checkIn,
        nowMs: now,
        timeFormat,
      }),
    [project.real, project.id, project.name, project.color, stillProjects, todayText, goalSeconds, checkIn, now, timeFormat],
  );

  const runTry = async (key: string) => {
    if (trying !== null || callout) return;
    setTrying(key);
    setSpeaking(null);
    setHint(HINT_ASKING);
    let outcome: TryOutcome;
    try {
      outcome = await tryMoment(key);
    } catch {
      outcome = { text: 'The candle did not answer. Try again.', delivered: false };
    }
    // The shell's toast tells the result even when the page was left meanwhile.
    say(outcome.text);
    if (gone.current) return;
    setTrying(null);
    setHint(outcome.text);
    if (outcome.delivered) setSpeaking(key);
  };

  const onCallout = () => {
    if (callout?.kind === 'notifications') openSettings('notifications');
    else updatePrefs({ enabled: true });
  };

  return (
    <div className="wp-page" data-page="widget">
      <header className="wp-head">
        <div>
          <p className="nl-eyebrow">Desktop widget</p>
          <h1>Your candle, on the desktop</h1>
          <p className="wp-sub">It speaks in one card above the flame, then lets go. Every moment below plays on your real widget.</p>
        </div>
        <p className={`wp-status is-${tone}`} data-status={tone}>
          <span className="wp-status-dot" aria-hidden="true" style={tone === 'tracking' ? { background: project.color } : undefined} />
          {statusText(live)}
        </p>
      </header>

      <section className="wp-section wp-speak" aria-labelledby="wp-speak-title">
        <div className="wp-section-head">
          <h2 id="wp-speak-title">Make it speak</h2>
          <p className="wp-hint" role="status" aria-live="polite">
            {hint}
          </p>
        </div>
        {callout && (
          <div className="wp-callout" data-callout={callout.kind}>
            <Icon name={callout.kind === 'notifications' ? 'bell-off' : 'monitor'} size={17} />
            <span>{callout.text}</span>
            <button type="button" className="nl-primary" onClick={onCallout}>
              {callout.button}
            </button>
          </div>
        )}
        {MOMENT_GROUPS.map((group) => (
          <div key={group.key} className="wp-group" data-group={group.key}>
            <div className="wp-group-head">
              <h3>{group.title}</h3>
              <p>{group.hint}</p>
            </div>
            <div className="wp-moments">
              {momentsOf(group.key).map((moment) => {
                const line = lines[moment.key as WidgetMomentId] ?? '';
                const busy = trying === moment.key;
                const isSpeaking = speaking === moment.key;
                return (
                  <button
                    key={moment.key}
                    type="button"
                    className={`wp-moment${isSpeaking ? ' is-speaking' : ''}`}
                    data-moment={moment.key}
                    data-tone={moment.tone}
                    data-speaking={isSpeaking ? 'true' : undefined}
                    title={line || undefined}
                    aria-busy={busy || undefined}
                    disabled={callout !== null || (trying !== null && !busy)}
                    onClick={() => void runTry(moment.key)}
                  >
                    <Icon name={moment.icon} size={17} className="wp-moment-icon" />
                    <span className="wp-moment-text">
                      <span className="wp-moment-title">{moment.title}</span>
                      {line && <span className="wp-moment-line">{line}</span>}
                    </span>
                    {isSpeaking && <Icon name="volume-2" size={15} className="wp-moment-speaking" aria-label="Speaking" />}
                  </button>
                );
              })}
            </div>
          </div>
        ))}
      </section>

      <section className="wp-section wp-now" aria-labelledby="wp-now-title">
        <h2 id="wp-now-title">Right now</h2>
        <div className="wp-now-actions">
          <button type="button" className="nl-primary" onClick={() => void uiStore.toggleTracking()}>
            <Icon name={session.tracking ? 'square' : 'play'} size={15} />
            {session.tracking ? 'Stop' : 'Start'}
          </button>
          <button type="button" className="nl-ghost" disabled={!session.tracking} onClick={() => void uiStore.toggleBreak()}>
            <Icon name={session.onBreak ? 'play' : 'coffee'} size={15} />
            {session.onBreak ? 'Resume' : 'Break'}
          </button>
        </div>
        <p className="wp-now-line">{nowLine(live)}</p>
        {projects.length > 0 && (
          <div className="wp-chips" role="group" aria-label="Project">
            <span className="wp-chips-label">Project</span>
            {projects.map((p) => {
              const on = session.tracking && p.id === session.projectId;
              return (
                <button
                  key={p.id}
                  type="button"
                  className="wp-chip"
                  aria-pressed={on}
                  title={chipTitle(p.name, session.tracking)}
                  onClick={() => void uiStore.switchProject(p.id)}
                >
                  <span className="wp-chip-dot" style={{ background: p.color }} aria-hidden="true" />
                  {p.name}
                </button>
              );
            })}
          </div>
        )}
        <div className="wp-switches">
          <label className="wp-switch-row">
            <span className="wp-switch-words">Show the widget</span>
            <button type="button" role="switch" className="nl-switch" aria-checked={prefs.enabled} aria-label="Show the widget" onClick={() => updatePrefs({ enabled: !prefs.enabled })}>
              <span className="nl-switch-thumb" />
            </button>
          </label>
          <label className="wp-switch-row">
            <span className="wp-switch-words">
              Chime <span className="wp-switch-hint">when it speaks</span>
            </span>
            <button type="button" role="switch" className="nl-switch" aria-checked={prefs.chime} aria-label="Chime" onClick={() => updatePrefs({ chime: !prefs.chime })}>
              <span className="nl-switch-thumb" />
            </button>
          </label>
        </div>
        <button type="button" className="wp-link" onClick={() => openSettings('widget')}>
          Every widget setting
          <Icon name="arrow-right" size={14} />
        </button>
      </section>

      <section className="wp-section wp-stills" aria-labelledby="wp-stills-title">
        <h2 id="wp-stills-title">Every state, side by side</h2>
        <p className="nl-caption">Still pictures on your projects, to set beside the real widget.</p>
        <WidgetPreviews context={stills} />
      </section>

      <section className="wp-section wp-rails" aria-labelledby="wp-rails-title">
        <h2 id="wp-rails-title">Guard rails that survive the redesign</h2>
        <ul className="wp-rail-list">
          {PAGE_GUARD_RAILS.map(([icon, text]) => (
            <li key={icon}>
              <Icon name={icon} size={16} />
              <span>{text}</span>
            </li>
          ))}
        </ul>
      </section>
    </div>
  );
}

export default function WidgetPageEntry({ openSettings, say }: DashboardPageProps) {
  return <WidgetPage openSettings={openSettings} say={say} />;
}
