// The desktop widget: the candle with the pill under it and the tracking tools, in a bottom corner
// of the transparent "mini" window. It mirrors main's tracking state and sends requests back; it
// takes the pointer only over its regions, swaps sides on a swipe or a sideways wheel, and holds
// the project menu, the note card, main's messages and the status chips in its slot.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { emitTo, getCurrentWindow, invoke, isDesktopHost, listen } from '../platform';
import { REQUEST_BREAK_EVENT, REQUEST_TOGGLE_EVENT } from '../app/tracking/requestHandlers';
import { CandleArt, candleLit, useCandleTuning, widgetStage } from '../components/CandleArt';
import { listenDataChanged } from '../services/dataChanged';
import { useTimeTracking } from '../services/tracking/TimeTrackingProvider';
import { UserCommands } from '../services/user/userCommands';
import type { UserProfile } from '../services/user/userProfile';
import { MAIN_LABEL } from '../services/widget/widgetChannel';
import { readWidgetPrefs, subscribeWidgetPrefs, updateWidgetPrefs } from '../services/widget/widgetPrefs';
import { pillView, toolsView, widgetOnBreak } from './widgetRules';
import { useWidgetInbox } from './inbox/useWidgetInbox';
import { candleClickCounts } from './pointer/clickThrough';
import { usePointerRegions } from './pointer/usePointerRegions';
import {
  INITIAL_WHEEL,
  SETTLE_MS,
  SWALLOW_CLICKS_MS,
  moveGesture,
  otherSide,
  releaseGesture,
  startGesture,
  towardsOther,
  wheelStep,
  type Gesture,
  type Side,
} from './pointer/sideSwipe';
import { SideMover } from './pointer/sideMove';
import { ChipView, NoteCard, ProjectMenu } from './panels/Panels';
import { SlotLayers, type SlotContent } from './panels/SlotLayers';
import { menuRows } from './panels/panelRules';
import { useWidgetPanels } from './panels/useWidgetPanels';
import { MessageView } from './cards/MessageView';
import { messageLook } from './cards/presentation';
import { useCheckInForm } from './cards/useCheckInForm';
import { goalSecondsOf, useExpectedSeconds, widgetContext } from './cards/widgetContext';
import './cards/cards.css';
import './desktopWidget.css';

export const WIDGET_HIDDEN_EVENT = 'widget:hidden';
export const MOVING_EVENT = 'widget:moving';
const CANDLE_SIZE = 52;
const RECENTRE_MS = 180;
const COLUMN_INSET = 20;

/** Resets every scroll the page could take: the transparent window must never shift its content. */
function usePinnedScroll(widget: React.RefObject<HTMLElement | null>) {
  useEffect(() => {
    const pin = () => {
      if (window.scrollX !== 0 || window.scrollY !== 0) window.scrollTo(0, 0);
      for (const el of [document.documentElement, document.body, widget.current]) {
        if (el && (el.scrollTop !== 0 || el.scrollLeft !== 0)) {
          el.scrollTop = 0;
          el.scrollLeft = 0;
        }
      }
    };
    pin();
    // Capture: a scroll event does not bubble from an element.
    document.addEventListener('scroll', pin, true);
    window.addEventListener('scroll', pin);
    return () => {
      document.removeEventListener('scroll', pin, true);
      window.removeEventListener('scroll', pin);
    };
  }, [widget]);
}

const request = (event: string) => void emitTo('main', event, { source: 'widget' }).catch(() => undefined);
const reducedMotion = () => typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
const MODIFIER_KEYS = new Set(['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock']);

function useProfile(): UserProfile | null {
  const [profile, setProfile] = useState<UserProfile | null>(null);
  useEffect(() => {
    let gone = false;
    const read = () =>
      void UserCommands.getCurrentUser()
        .then((p) => !gone && setProfile(p && typeof p === 'object' ? p : null))
        .catch(() => undefined);
    read();
    const stop = listenDataChanged(read, ['profile']);
    return () => {
      gone = true;
      stop();
    };
  }, []);
  return profile;
}

export function DesktopWidget() {
  const tracking = useTimeTracking();
  const tuning = useCandleTuning();
  const root = useRef<HTMLDivElement>(null);
  const column = useRef<HTMLDivElement>(null);
  const head = useRef<HTMLDivElement>(null);
  const bar = useRef<HTMLDivElement>(null);
  const pillButton = useRef<HTMLButtonElement>(null);
  const [side, setSide] = useState<Side>(() => readWidgetPrefs().side);
  const [offset, setOffset] = useState(0);
  const [settling, setSettling] = useState(false);
  const [busy, setBusy] = useState(false);
  const [closedByClick, setClosedByClick] = useState(false);
  const [keyboardOpen, setKeyboardOpen] = useState(false);
  const profile = useProfile();
  const inbox = useWidgetInbox(busy);
  const { refreshProjects } = tracking;
  const refresh = useRef(refreshProjects);
  refresh.current = refreshProjects;

  const gesture = useRef<Gesture | null>(null);
  const swallowUntil = useRef(0);
  const wheel = useRef(INITIAL_WHEEL);
  const lastHonoured = useRef<number | null>(null);
  const lastKey = useRef(false);

  const mover = useRef<SideMover | null>(null);
  if (!mover.current) {
    mover.current = new SideMover(side, {
      inShell: isDesktopHost,
      now: () => Date.now(),
      frame: () => new Promise((done) => requestAnimationFrame(done)),
      reducedMotion,
      geometry: () => getCurrentWindow().geometry(),
      monitor: () => getCurrentWindow().currentMonitor(),
      setPhysicalPosition: (point, scale) => getCurrentWindow().setPhysicalPosition(point, scale),
      sendMoving: (payload) => void emitTo(MAIN_LABEL, MOVING_EVENT, payload).catch(() => undefined),
      setOffset,
      setSide,
      storedSide: () => readWidgetPrefs().side,
      storeSide: (next) => void updateWidgetPrefs({ side: next }),
      travel: () => window.innerWidth - (column.current?.offsetWidth ?? 300) - 2 * COLUMN_INSET,
    });
  }

  const openRef = useRef(false);
  const pointer = usePointerRegions(root, {
    open: () => openRef.current,
    moving: () => Boolean(mover.current?.moving),
  });
  const { regions } = pointer;

  const onBreak = widgetOnBreak(tracking);
  const panels = useWidgetPanels({ tracking, onBreak, profile, inbox, regions });

  // A check-in that asks is drawn as the form here: typing into it keeps the widget busy.
  const overCard = regions.includes('popover');
  const showing = inbox.showing;
  const formShowing = showing && messageLook(showing.message).kind === 'check-in-form' ? showing : null;
  const runningEntryId = tracking.isTracking && typeof tracking.currentEntry?.id === 'string' && tracking.currentEntry.id !== '' ? tracking.currentEntry.id : null;
  const form = useCheckInForm({
    showing: formShowing,
    runningEntryId,
    activeProjectId: tracking.activeProject?.id ?? null,
    tracking: tracking.isTracking,
    timeFormat: profile?.time_format,
    pointerOver: overCard,
    triggerAction: inbox.triggerAction,
    showChip: panels.showChip,
  });
  useEffect(() => setBusy(panels.panel !== null || form.composing), [panels.panel, form.composing]);

  const overWidget = regions.includes('candle') || regions.includes('capsule');
  const open = (overWidget && !closedByClick) || keyboardOpen || panels.panel === 'menu';
  openRef.current = open;

  // After a candle click the widget stays closed until the pointer has left every region once.
  useEffect(() => {
    if (regions.length === 0) setClosedByClick(false);
  }, [regions.length]);

  // The lifetime of a card that asks something pauses while the pointer is over it, and while a
  // check-in is being composed.
  const hold = inbox.hold;
  const asks = (showing?.message.actions.length ?? 0) > 0;
  const holding = (asks && overCard) || form.composing;
  useEffect(() => {
    hold(holding);
  }, [holding, hold, showing?.message.id]);

  usePinnedScroll(root);

  useEffect(() => {
    if (isDesktopHost()) void invoke('repair_window_transparency').catch(() => undefined);
    void refresh.current().catch(() => undefined);
    const stopData = listenDataChanged(() => void refresh.current().catch(() => undefined), ['projects']);
    const stopPrefs = subscribeWidgetPrefs((prefs) => void mover.current?.request(prefs.side));
    return () => {
      stopData();
      stopPrefs();
    };
  }, []);

  const hidden = panels.hidden;
  useEffect(() => {
    if (!isDesktopHost()) return;
    let gone = false;
    let stop: (() => void) | null = null;
    listen(WIDGET_HIDDEN_EVENT, () => hidden())
      .then((s) => (gone ? s() : (stop = s)))
      .catch(() => undefined);
    return () => {
      gone = true;
      stop?.();
    };
  }, [hidden]);

  // Keyboard focus-open: a focus shown as focus-visible while the last input was a key.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!MODIFIER_KEYS.has(event.key)) lastKey.current = true;
    };
    const onPress = () => {
      lastKey.current = false;
      setKeyboardOpen(false);
    };
    const onBlur = () => setKeyboardOpen(false);
    document.addEventListener('keydown', onKey, true);
    document.addEventListener('pointerdown', onPress, true);
    window.addEventListener('blur', onBlur);
    return () => {
      document.removeEventListener('keydown', onKey, true);
      document.removeEventListener('pointerdown', onPress, true);
      window.removeEventListener('blur', onBlur);
    };
  }, []);
  const onFocusIn = (event: React.FocusEvent) => {
    const target = event.target as Element;
    let visible = false;
    try {
      visible = target.matches(':focus-visible');
    } catch {
      visible = false;
    }
    if (lastKey.current && visible) setKeyboardOpen(true);
  };
  const onFocusOut = (event: React.FocusEvent) => {
    const next = event.relatedTarget as Node | null;
    if (!next || !root.current?.contains(next)) setKeyboardOpen(false);
  };

  // Escape closes an open panel and puts the focus on the pill.
  const panelOpen = panels.panel !== null;
  const closePanel = panels.close;
  useEffect(() => {
    if (!panelOpen) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      closePanel();
      pillButton.current?.focus();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [panelOpen, closePanel]);

  // The candle glides to its new place when the pill bar's width changes.
  useEffect(() => {
    const el = bar.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    let width = el.offsetWidth;
    const watch = new ResizeObserver(() => {
      const next = el.offsetWidth;
      const change = next - width;
      width = next;
      if (!change || mover.current?.moving || gesture.current?.phase === 'swipe' || reducedMotion()) return;
      const from = (change / 2) * (mover.current?.current === 'right' ? 1 : -1);
      head.current?.animate?.([{ transform: `translateX(${from}px)` }, { transform: 'translateX(0)' }], { duration: RECENTRE_MS, easing: 'ease-out' });
    });
    watch.observe(el);
    return () => watch.disconnect();
  }, []);

  const swallowed = () => Date.now() < swallowUntil.current;

  const onCandleClick = (event: React.MouseEvent) => {
    if (swallowed()) return;
    const now = Date.now();
    if (!candleClickCounts({ now, detail: event.detail, lastPress: pointer.press.current, lastHonouredAt: lastHonoured.current })) return;
    lastHonoured.current = now;
    if (panels.panel === 'menu') panels.close();
    setClosedByClick(true);
    setKeyboardOpen(false);
    void emitTo(MAIN_LABEL, 'widget:request', { kind: 'open-popup', toggle: true }).catch(() => undefined);
  };

  const onPillClick = () => {
    if (swallowed()) return;
    panels.open('menu');
  };

  const settle = useCallback(() => {
    setOffset(0);
    setSettling(true);
    window.setTimeout(() => setSettling(false), SETTLE_MS);
  }, []);

  const onPointerDown = (event: React.PointerEvent) => {
    if (event.button !== 0 || mover.current?.moving) return;
    if ((event.target as Element).closest('.desktop-widget__tool')) return;
    gesture.current = startGesture(event.pointerId, event.clientX, event.clientY, event.timeStamp);
  };
  const onPointerMove = (event: React.PointerEvent) => {
    const g = gesture.current;
    if (!g || g.pointerId !== event.pointerId || g.phase === 'cancel') return;
    const step = moveGesture(g, event.clientX, event.clientY, event.timeStamp, mover.current!.current);
    gesture.current = step.gesture;
    if (step.locked) (event.currentTarget as Element).setPointerCapture?.(event.pointerId);
    if (step.gesture.phase === 'swipe') setOffset(step.offset);
    if (step.gesture.phase === 'cancel') settle();
  };
  const onPointerUp = (event: React.PointerEvent) => {
    const g = gesture.current;
    if (!g || g.pointerId !== event.pointerId) return;
    gesture.current = null;
    const ended = releaseGesture(g, mover.current!.current);
    if (ended === 'none') return;
    swallowUntil.current = Date.now() + SWALLOW_CLICKS_MS;
    if (ended === 'commit') void mover.current!.request(otherSide(mover.current!.current), offset);
    else settle();
  };
  const onPointerCancel = () => {
    if (gesture.current) settle();
    gesture.current = null;
  };
  useEffect(() => {
    const onBlur = () => {
      if (gesture.current) settle();
      gesture.current = null;
    };
    window.addEventListener('blur', onBlur);
    return () => window.removeEventListener('blur', onBlur);
  }, [settle]);

  const onWheel = (event: React.WheelEvent) => {
    if (mover.current?.moving) return;
    // Lines or pages (some wheels) in pixels, as the thresholds count.
    const k = event.deltaMode === 1 ? 40 : event.deltaMode === 2 ? window.innerWidth : 1;
    const step = wheelStep(wheel.current, event.deltaX * k, event.deltaY * k, Date.now());
    wheel.current = step.state;
    if (step.commit) void mover.current!.request(otherSide(mover.current!.current));
  };

  const lit = candleLit({ isTracking: tracking.isTracking, onBreak });
  const stage = widgetStage(tracking.liveTotalSeconds, tracking.dailyGoalHours);
  const projectName = tracking.activeProject?.name ?? null;
  const pill = pillView({
    isTracking: tracking.isTracking,
    onBreak,
    activityStatus: tracking.activityStatus,
    projectName,
    projectColor: tracking.activeProject?.color,
    liveTotalSeconds: tracking.liveTotalSeconds,
    breakCountdownSeconds: tracking.focusSessionInfo?.isActive ? tracking.focusSessionInfo.blockCountdownSeconds : null,
  });
  const tools = toolsView({ isTracking: tracking.isTracking, onBreak });
  const startOn = !tracking.isTracking && !onBreak;
  const rows = useMemo(
    () => menuRows(tracking.projects ?? [], tracking.activeProject?.id ?? null, tracking.isTracking),
    [tracking.projects, tracking.activeProject?.id, tracking.isTracking],
  );

  const goalSeconds = goalSecondsOf(tracking.dailyGoalHours);
  const expectedSeconds = useExpectedSeconds(profile?.work_schedule, goalSeconds);
  const cardContext = widgetContext({
    activeProject: tracking.activeProject,
    projects: tracking.projects ?? [],
    sessionSeconds: tracking.liveSessionSeconds,
    totalSeconds: tracking.liveTotalSeconds,
    idleSeconds: tracking.liveIdleSeconds,
    breakSeconds: tracking.liveBreakSeconds,
    dailyGoalHours: tracking.dailyGoalHours,
    profile,
    nowMs: Date.now(),
    expectedSeconds,
  });
  // The check-in's "Switch" and the nudge's "Pick project" answer main and open the project menu.
  const onMessageAction = (actionId: string) => {
    inbox.triggerAction(actionId);
    if (actionId === 'checkin-switch' || actionId === 'nudge-pick') panels.open('menu');
  };

  // The slot: the menu, else the note card, else main's message, else the chip.
  let content: SlotContent | null = null;
  if (panels.panel === 'menu') {
    content = {
      key: 'menu',
      region: 'menu',
      node: <ProjectMenu panels={panels} startOn={startOn} rows={rows} tracking={tracking.isTracking} hasProfile={profile !== null} />,
    };
  } else if (panels.panel === 'note') {
    content = { key: 'note', region: 'note', node: <NoteCard panels={panels} project={projectName?.trim() || 'your work'} /> };
  } else if (showing) {
    content = {
      key: `message-${showing.message.id}`,
      region: 'popover',
      node: <MessageView showing={showing} context={cardContext} form={form} onAction={onMessageAction} onClose={inbox.dismiss} />,
    };
  } else if (panels.chip) {
    content = { key: panels.chip.id, region: null, node: <ChipView chip={panels.chip} /> };
  }
  const hover = regions.some((r) => r === 'popover' || r === 'menu' || r === 'note' || r === 'bridge');
  const columnShift = offset * towardsOther(side);

  return (
    <div
      ref={root}
      className={`desktop-widget is-${side}${open ? ' is-open' : ''}${hover ? ' is-slot-hover' : ''}`}
      aria-label="Zendaro widget"
      data-side={side}
      data-regions={regions.join(',')}
      onFocus={onFocusIn}
      onBlur={onFocusOut}
    >
      <SlotLayers content={content} />
      <div
        ref={column}
        className={`desktop-widget__column${settling ? ' is-settling' : ''}${offset ? ' is-following' : ''}`}
        style={columnShift ? { translate: `${columnShift}px 0` } : undefined}
      >
        <div className="desktop-widget__stack">
          <div className="desktop-widget__head" ref={head}>
            <button
              type="button"
              className="desktop-widget__candle"
              aria-label="Open Zendaro"
              onClick={onCandleClick}
              onPointerDown={onPointerDown}
              onPointerMove={onPointerMove}
              onPointerUp={onPointerUp}
              onPointerCancel={onPointerCancel}
              onWheel={onWheel}
            >
              <CandleArt size={CANDLE_SIZE} stage={stage} lit={lit} tuning={tuning} />
            </button>
          </div>
          <div className="desktop-widget__bar" ref={bar} onPointerDown={onPointerDown} onPointerMove={onPointerMove} onPointerUp={onPointerUp} onPointerCancel={onPointerCancel} onWheel={onWheel}>
            <button
              ref={pillButton}
              type="button"
              className={`desktop-widget__pill${pill.off ? ' is-off' : ''}`}
              aria-label={pill.label}
              aria-haspopup="menu"
              aria-expanded={panels.panel === 'menu'}
              onClick={onPillClick}
            >
              <span className={`desktop-widget__dot is-${pill.dot}`} style={pill.dotColor ? { background: pill.dotColor } : undefined} />
              <span className="desktop-widget__name">{pill.name}</span>
              {pill.time && <span className="desktop-widget__time">{pill.time}</span>}
            </button>
          </div>
          <div className="desktop-widget__tools" role="group" aria-label="Tracking controls" inert={!open}>
            {[
              { view: tools.toggle, event: REQUEST_TOGGLE_EVENT, kind: 'toggle' },
              { view: tools.pause, event: REQUEST_BREAK_EVENT, kind: 'break' },
            ].map(({ view, event, kind }) => (
              <button
                key={kind}
                type="button"
                className={`desktop-widget__tool is-${kind}${view.active ? ' is-active' : ''}`}
                aria-label={view.accessibleLabel}
                title={view.tip ?? undefined}
                disabled={view.disabled}
                tabIndex={open ? 0 : -1}
                onClick={() => request(event)}
              >
                {view.text}
              </button>
            ))}
          </div>
        </div>
      </div>
    </div>
  );
}
