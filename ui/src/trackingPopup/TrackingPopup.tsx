// The main window's tracking screen: the project picker, today against the goal, the running
// session, the dial with the candle, and the focus controls or the idle-return question. It reads
// the tracking context, owns the running entry's focus session and acts only through the context.

import { Suspense, useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { getCurrentWindow, isDesktopHost, type PlatformKind } from '../platform';
import { PopupIcon } from './PopupIcon';
import { useDebugControls } from '../services/debug/DebugProvider';
import type { Project, TimeEntry } from '../services/localDb';
import { templateIdInEffect, type FocusProfileDefaults } from '../services/tracking/focus/focusSelection';
import { isOnBreak } from '../services/tracking/focus/focusSessionMachine';
import { useFocusSession } from '../services/tracking/focus/useFocusSession';
import { useFocusTrackingTie } from '../services/tracking/focus/useFocusTrackingTie';
import { useTimeTracking } from '../services/tracking/TimeTrackingProvider';
import { UpdateBrand } from '../services/updater';
import { CandleArt, useCandleTuning } from '../components/CandleArt';
import { FocusControls } from './FocusControls';
import { PopupDial } from './PopupDial';
import { formatDuration } from './popupFormat';
import { usePopupProjectTotals } from './popupProjectTotals';
import {
  candleStage,
  currentProjectOf,
  dayRingParts,
  discardTooltip,
  focusCycleArcs,
  goalHoursOf,
  popupLooks,
  popupProjectItems,
  statusText,
  type PopupProjectItem,
} from './popupRules';
import { LaterIdleReturnCard, LaterProjectPicker, prefetchLaterParts } from './popupLaterParts';
import { useFocusChoice, useFocusChoiceState } from './useFocusChoice';
import { usePopupWindow } from './usePopupWindow';
import { useHeldWhileHidden, usePageHidden } from '../services/pageVisibility';
import './trackingPopup.css';

export const TOGGLE_FAILED_LOG = '[TPV2] toggle failed';
export const PROJECT_SWITCH_REQUEST_EVENT = 'candle:project-switch-request';

export interface PopupProfile extends FocusProfileDefaults {
  id?: string | null;
  resume_after_idle?: boolean | null;
}

/** The onboarding's practice lesson: its own projects and totals, and toggling handed to it. */
export interface EmbeddedPopup {
  projects: PopupProjectItem[];
  onToggle(request: { tracking: boolean; projectId: string | null; templateId: string }): void;
  /** A project picked in the menu; the lesson decides what it changes. */
  onChangeProject?(projectId: string): void;
}

export interface TrackingPopupProps {
  platform: PlatformKind;
  profile?: PopupProfile | null;
  /** Opens a dashboard page ("dashboard", "projects", "projects/new-project"). */
  onOpenDashboard?: (page: string) => void;
  onStarted?: (projectId: string | null) => void;
  onStopped?: () => void;
  readTodayEntries?: () => Promise<TimeEntry[]>;
  embedded?: EmbeddedPopup;
}

async function readTodayFromStore(): Promise<TimeEntry[]> {
  const db = await import('../services/localDb');
  return db.getTodayTimeEntries();
}

export function TrackingPopup({ platform, profile = null, onOpenDashboard, onStarted, onStopped, readTodayEntries = readTodayFromStore, embedded }: TrackingPopupProps) {
  const t = useTimeTracking();
  const { timerSpeed, updateSessionInfo, candleStageOverride } = useDebugControls();
  const candleTuning = useCandleTuning();
  const win = usePopupWindow(platform, !embedded);
  const mainWindow = !t.isMirror && !embedded;

  const storeTotals = usePopupProjectTotals({
    enabled: mainWindow && isDesktopHost(),
    profileId: profile?.id ?? null,
    lastTickMs: t.liveLastTickMs,
    isTracking: t.isTracking,
    runningEntryId: t.currentEntry?.id ?? null,
    liveTotalSeconds: t.liveTotalSeconds,
    readToday: readTodayEntries,
  });
  const items = useMemo(() => embedded?.projects ?? popupProjectItems(t.projects, storeTotals), [embedded?.projects, t.projects, storeTotals]);
  const totals = useMemo(() => (embedded ? Object.fromEntries(embedded.projects.map((p) => [p.value, p.timeToday])) : storeTotals), [embedded, storeTotals]);
  const contextActive = embedded ? null : t.activeProject;
  const current = currentProjectOf(contextActive, items, totals);

  // The popup's own selection follows the context's active project.
  const [selectedId, setSelectedId] = useState<string | null>(current.id);
  const activeId = contextActive?.id ?? null;
  useEffect(() => {
    if (activeId) setSelectedId(activeId);
  }, [activeId]);
  useEffect(() => {
    if (!selectedId && current.id) setSelectedId(current.id);
  }, [selectedId, current.id]);
  const selected = items.find((i) => i.value === selectedId) ?? null;
  const shown = selected ? { id: selected.value, name: selected.label, color: selected.color, timeToday: selected.timeToday } : current;

  // Focus session of the running entry.
  const choiceState = useFocusChoiceState(profile);
  const focus = useFocusSession({
    templateId: templateIdInEffect(choiceState.selection),
    custom: choiceState.selection.custom,
    timerSpeed,
    clock: { seconds: t.liveSessionSeconds, entryId: t.currentEntry?.id ?? null, tracking: t.isTracking, now: new Date(t.liveLastTickMs || Date.now()).toISOString() },
  });
  const choice = useFocusChoice(choiceState, focus, mainWindow ? { activeTemplateId: t.activeTemplateId, setActiveTemplateId: t.setActiveTemplateId } : null);
  const noSessionInfo = useCallback(() => undefined, []);
  const noBreakFlag = useCallback(() => undefined, []);
  useFocusTrackingTie(focus, {
    isTracking: t.isTracking,
    entryId: t.currentEntry?.id ?? null,
    dayTotalSeconds: t.liveTotalSeconds,
    templateColor: choice.templateColor,
    templateIdInEffect: choice.templateId,
    templateNameInEffect: choice.templateName,
    setTemplateBreakActive: mainWindow ? t.setTemplateBreakActive : noBreakFlag,
    updateSessionInfo: mainWindow ? updateSessionInfo : noSessionInfo,
  });

  const goalHours = goalHoursOf(t.dailyGoalHours);
  const looks = popupLooks({
    isTracking: t.isTracking,
    focusActive: focus.isActive,
    focusOnBreak: isOnBreak(focus.machine.sessionState),
    activityStatus: t.activityStatus,
    totalSeconds: t.liveTotalSeconds,
    goalHours,
  });
  const inFlight = t.isTrackingMutationInFlight();
  const pageHidden = usePageHidden();

  const toggling = useRef(false);
  const [busy, setBusy] = useState(false);
  const toggle = useCallback(async () => {
    if (toggling.current) return;
    toggling.current = true;
    setBusy(true);
    try {
      if (embedded) {
        embedded.onToggle({ tracking: !t.isTracking, projectId: selectedId?.trim() || current.id, templateId: choice.templateId });
      } else if (t.isTracking) {
        await t.stopTracking();
        onStopped?.();
      } else {
        const projectId = selectedId?.trim() || current.id || t.activeProject?.id || null;
        await t.startTracking(projectId, choice.templateId);
        const project = t.projects.find((p) => p.id === projectId) ?? null;
        t.syncActiveProject(project);
        onStarted?.(projectId);
      }
    } catch (error) {
      console.error(TOGGLE_FAILED_LOG, error);
    } finally {
      toggling.current = false;
      setBusy(false);
    }
  }, [embedded, t, selectedId, current.id, choice.templateId, onStarted, onStopped]);

  const [pickerOpen, setPickerOpen] = useState(false);
  useEffect(() => prefetchLaterParts(), []);
  const choose = useCallback(
    (item: PopupProjectItem) => {
      setPickerOpen(false);
      setSelectedId(item.value);
      if (embedded) {
        embedded.onChangeProject?.(item.value);
        return;
      }
      const project: Project | null = t.projects.find((p) => p.id === item.value) ?? null;
      if (t.isTracking) void t.setActiveProject(project).catch((error: unknown) => console.error(TOGGLE_FAILED_LOG, error));
      else t.syncActiveProject(project);
    },
    [embedded, t],
  );

  // A request to switch projects from elsewhere opens the dashboard.
  useEffect(() => {
    if (embedded) return;
    const onRequest = (event: Event) => {
      onOpenDashboard?.('dashboard');
      event.preventDefault();
    };
    window.addEventListener(PROJECT_SWITCH_REQUEST_EVENT, onRequest);
    return () => window.removeEventListener(PROJECT_SWITCH_REQUEST_EVENT, onRequest);
  }, [embedded, onOpenDashboard]);

  const open = (page: string) => {
    setPickerOpen(false);
    if (!embedded) onOpenDashboard?.(page);
  };

  const offer = looks.offerAllowed ? t.idleReturnOffer : null;
  const tooltip = discardTooltip(profile?.resume_after_idle);
  const dayParts = dayRingParts({ productive: t.liveProductiveSeconds, idle: t.liveIdleSeconds, breakTime: t.liveBreakSeconds }, goalHours);
  const arcs = focusCycleArcs(
    choice.durations.workMinutes,
    focus.breakEditMinutes ?? choice.durations.breakMinutes,
    looks.idle ? 0 : focus.focusProgress,
    looks.idle ? 0 : focus.breakProgress,
  );
  const stage = candleStage(candleStageOverride, t.liveTotalSeconds, goalHours);
  const longFigure = t.liveTotalSeconds >= 10 * 3600 || (platform === 'macos' && goalHours >= 10);
  const breakDisabled = !t.isTracking || !focus.isActive || inFlight;

  const onProjectKey = (event: KeyboardEvent) => {
    if (event.key === 'ArrowDown') {
      event.preventDefault();
      setPickerOpen(true);
    }
  };

  const classes = [
    'tpv2',
    platform === 'macos' ? 'is-mac' : '',
    win.composited || platform === 'macos' ? '' : 'is-opaque',
    embedded ? 'is-embedded' : '',
    looks.idle ? 'is-idle' : '',
    looks.onBreak ? 'is-break' : '',
    looks.away ? 'is-away' : '',
  ]
    .filter(Boolean)
    .join(' ');

  const view = (
    <section className={classes} aria-label="Zendaro tracking popup" onMouseDown={embedded ? undefined : win.onPointerDown}>
      <header className="tpv2-top" data-tp="tp-home">
        <div className="tpv2-brand">
          <UpdateBrand enabled={!embedded} mark={<CandleArt size={16} stage={4} lit={looks.candleLit} animate={false} tuning={candleTuning} />} />
        </div>
        {platform !== 'macos' && !embedded && (
          <div className="tpv2-window-buttons">
            <button type="button" className="tpv2-window-button" aria-label="Minimize popup" onClick={() => void getCurrentWindow().minimize().catch(() => undefined)}>
              <PopupIcon name="minus" size={14} />
            </button>
            <button type="button" className="tpv2-window-button" aria-label="Close popup" onClick={() => void getCurrentWindow().close().catch(() => undefined)}>
              <PopupIcon name="x" size={14} />
            </button>
          </div>
        )}
      </header>
      <div className="tpv2-body">
        <div className="tpv2-project-row">
          <button
            type="button"
            className="tpv2-project-button"
            data-tp="tp-project"
            aria-haspopup="menu"
            aria-expanded={pickerOpen}
            onClick={() => setPickerOpen((o) => !o)}
            onKeyDown={onProjectKey}
          >
            <span className="tpv2-dot" style={{ background: shown.color }} aria-hidden="true" />
            <span className="tpv2-project-button__text">
              <span className="tpv2-project-button__name">{shown.name}</span>
              <span className="tpv2-project-button__time">{formatDuration(shown.timeToday)}</span>
            </span>
            <PopupIcon name="chevron-down" size={16} />
          </button>
          <button type="button" className="tpv2-dashboard-button" aria-label="Open dashboard" title="Dashboard" onClick={() => open('dashboard')}>
            <PopupIcon name="layout-dashboard" size={18} />
          </button>
          {pickerOpen && (
            <Suspense fallback={null}>
              <LaterProjectPicker
                items={items}
                selectedId={shown.id}
                onChoose={choose}
                onAdd={() => open('projects/new-project')}
                onManage={() => open('projects')}
                onClose={() => setPickerOpen(false)}
              />
            </Suspense>
          )}
        </div>

        <div className="tpv2-today" data-tp="tp-total">
          <div className="tpv2-today__label">
            Total hours today
            {looks.goalReached && <span className="tpv2-chip">Goal Achieved</span>}
          </div>
          <div className={`tpv2-today__figure${longFigure ? ' is-long' : ''}`}>
            <span className="tpv2-today__total">{formatDuration(t.liveTotalSeconds, true)}</span>
            <span className="tpv2-today__goal">
              of {goalHours}h
            </span>
          </div>
        </div>

        <div className="tpv2-session" data-tp="tp-session" role="group" aria-label="Current session">
          <span className={`tpv2-status${t.isTracking ? ' is-on' : ''}`}>{statusText(looks, t.isTracking)}</span>
          <span className="tpv2-session__time">{formatDuration(t.liveSessionSeconds, true)}</span>
          {t.isTracking && (
            <button
              type="button"
              className="tpv2-break-button"
              aria-label={looks.onBreak ? 'Resume focus' : 'Take a break'}
              disabled={breakDisabled}
              onClick={() => (looks.onBreak ? focus.skipBreak() : focus.startBreak())}
            >
              <PopupIcon name={looks.onBreak ? 'play' : 'coffee'} size={14} />
              <span className="tpv2-break-button__text">{looks.onBreak ? 'Resume' : 'Break'}</span>
            </button>
          )}
        </div>

        <PopupDial
          parts={dayParts}
          arcs={arcs}
          dayRows={[
            { label: 'Active', seconds: t.liveProductiveSeconds },
            { label: 'Idle', seconds: t.liveIdleSeconds },
            { label: 'Break', seconds: t.liveBreakSeconds },
          ]}
          stage={stage}
          lit={looks.candleLit}
          tracking={t.isTracking}
          disabled={busy || inFlight}
          onToggle={() => void toggle()}
        />

        {offer ? (
          <Suspense fallback={<div className="tpv2-idle-card" role="group" aria-label="Away time" aria-busy="true" />}>
            <LaterIdleReturnCard
              offer={offer}
              tooltip={tooltip}
              disabled={inFlight}
              onResolve={(id, choice) => void t.resolveIdleReturn(id, choice, 'popup')}
            />
          </Suspense>
        ) : (
          <FocusControls key={`${t.currentEntry?.id ?? ''}:${focus.machine.sessionState}`} focus={focus} choice={choice} active={focus.isActive} />
        )}
      </div>
    </section>
  );
  // Main closed to the tray still ticks; what it would draw, nobody sees.
  return useHeldWhileHidden(view, pageHidden && !embedded);
}
