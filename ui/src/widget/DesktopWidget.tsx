// The desktop widget: the candle with the pill under it and the tracking tools, in a bottom corner
// of the transparent "mini" window. It mirrors main's tracking state and sends requests back.
import { useEffect, useRef, useState } from 'react';
import { emitTo, invoke, isDesktopHost } from '../platform';
import { REQUEST_BREAK_EVENT, REQUEST_TOGGLE_EVENT } from '../app/tracking/requestHandlers';
import { CandleArt, candleLit, useCandleTuning, widgetStage } from '../components/CandleArt';
import { listenDataChanged } from '../services/dataChanged';
import { useTimeTracking } from '../services/tracking/TimeTrackingProvider';
import { readWidgetPrefs, subscribeWidgetPrefs } from '../services/widget/widgetPrefs';
import { pillView, toolsView, widgetOnBreak } from './widgetRules';
import { InboxSlot } from './inbox/InboxSlot';
import { useWidgetInbox } from './inbox/useWidgetInbox';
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

const request = (event: string) => void emitTo('main', event, { source: 'widget' }).catch(() => undefined);

export function DesktopWidget() {
  const tracking = useTimeTracking();
  const tuning = useCandleTuning();
  const root = useRef<HTMLDivElement>(null);
  const [side, setSide] = useState(() => readWidgetPrefs().side);
  // Busy comes with the panels (the menu, the note card, a check-in being written).
  const inbox = useWidgetInbox(false);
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
      <InboxSlot inbox={inbox} />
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
