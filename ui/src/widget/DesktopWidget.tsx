// The desktop widget: the candle with the pill under it and the tracking tools, in a bottom corner
// of the transparent "mini" window. It mirrors main's tracking state and sends requests back.
import { useEffect, useRef, useState } from 'react';
import { emitTo, invoke, isDesktopHost, listen, type Unlisten } from '../platform';
import { REQUEST_BREAK_EVENT, REQUEST_TOGGLE_EVENT } from '../app/tracking/requestHandlers';
import { CandleArt, candleLit, useCandleTuning, widgetStage } from '../components/CandleArt';
import { listenDataChanged } from '../services/dataChanged';
import { useTimeTracking } from '../services/tracking/TimeTrackingProvider';
import type { WidgetMessage } from '../services/tracking/automations/widgetPort';
import { readWidgetPrefs, subscribeWidgetPrefs } from '../services/widget/widgetPrefs';
import { pillView, toolsView, widgetOnBreak } from './widgetRules';
import './desktopWidget.css';

export const WIDGET_HIDDEN_EVENT = 'widget:hidden';
const CANDLE_SIZE = 52;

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

function useEvent(event: string, handler: () => void) {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    if (!isDesktopHost()) return;
    let off: Unlisten | null = null;
    let gone = false;
    listen(event, () => latest.current())
      .then((unlisten) => (gone ? unlisten() : (off = unlisten)))
      .catch(() => undefined);
    return () => {
      gone = true;
      off?.();
    };
  }, [event]);
}

const request = (event: string) => void emitTo('main', event, { source: 'widget' }).catch(() => undefined);

export function DesktopWidget() {
  const tracking = useTimeTracking();
  const tuning = useCandleTuning();
  const root = useRef<HTMLDivElement>(null);
  const [side, setSide] = useState(() => readWidgetPrefs().side);
  // The message slot: filled by the widget channel's cards, emptied when main hides the window.
  const [slot, setSlot] = useState<WidgetMessage | null>(null);
  // Opened by the pointer regions; until then the tools stay inert.
  const open = false;
  const { refreshProjects } = tracking;
  const refresh = useRef(refreshProjects);
  refresh.current = refreshProjects;

  usePinnedScroll(root);

  useEffect(() => {
    if (isDesktopHost()) void invoke('repair_window_transparency').catch(() => undefined);
    void refresh.current().catch(() => undefined);
    const stopData = listenDataChanged(() => void refresh.current().catch(() => undefined), ['projects']);
    const stopPrefs = subscribeWidgetPrefs((prefs) => setSide(prefs.side));
    return () => {
      stopData();
      stopPrefs();
    };
  }, []);

  useEvent(WIDGET_HIDDEN_EVENT, () => setSlot(null));

  const onBreak = widgetOnBreak(tracking);
  const lit = candleLit({ isTracking: tracking.isTracking, onBreak });
  const stage = widgetStage(tracking.liveTotalSeconds, tracking.dailyGoalHours);
  const pill = pillView({
    isTracking: tracking.isTracking,
    onBreak,
    activityStatus: tracking.activityStatus,
    projectName: tracking.activeProject?.name ?? null,
    projectColor: tracking.activeProject?.color,
    liveTotalSeconds: tracking.liveTotalSeconds,
    breakCountdownSeconds: tracking.focusSessionInfo?.isActive ? tracking.focusSessionInfo.blockCountdownSeconds : null,
  });
  const tools = toolsView({ isTracking: tracking.isTracking, onBreak });

  return (
    <div ref={root} className={`desktop-widget is-${side}${open ? ' is-open' : ''}`} aria-label="Zendaro widget" data-side={side}>
      <div className="desktop-widget__slot" data-slot={slot ? 'shown' : 'empty'} />
      <div className="desktop-widget__column">
        <div className="desktop-widget__stack">
          <div className="desktop-widget__head">
            <button type="button" className="desktop-widget__candle" aria-label="Open Zendaro">
              <CandleArt size={CANDLE_SIZE} stage={stage} lit={lit} tuning={tuning} />
            </button>
          </div>
          <div className="desktop-widget__bar">
            <button
              type="button"
              className={`desktop-widget__pill${pill.off ? ' is-off' : ''}`}
              aria-label={pill.label}
              aria-haspopup="menu"
              aria-expanded={false}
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
