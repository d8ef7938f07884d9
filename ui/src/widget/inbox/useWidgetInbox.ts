// The widget's message slot in the page: takes "widget:message" and "widget:message-cancel" from
// main, runs the lifetime every 500 ms, and sends the acks and reports back to main.
import { useCallback, useEffect, useRef, useState } from 'react';
import { emitTo, isDesktopHost, listen, type Unlisten } from '../../platform';
import { MAIN_LABEL, WIDGET_CANCEL_EVENT, WIDGET_MESSAGE_EVENT } from '../../services/widget/widgetChannel';
import { EMPTY_INBOX, INBOX_TICK_MS, widgetInbox, type InboxInput, type InboxReport, type InboxState, type ShowingMessage } from './widgetInbox';

export interface InboxDeps {
  now(): number;
  setInterval(run: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
  send(report: InboxReport): Promise<void>;
  /** False outside the desktop shell: nothing to listen to. */
  live(): boolean;
}

export const pageInboxDeps: InboxDeps = {
  now: () => Date.now(),
  setInterval: (run, ms) => window.setInterval(run, ms),
  clearInterval: (handle) => window.clearInterval(handle as number),
  listen,
  send: (report) => emitTo(MAIN_LABEL, report.event, report.payload),
  live: isDesktopHost,
};

export interface WidgetInboxView {
  showing: ShowingMessage | null;
  /** When the message showed or its hold last changed. */
  now: number;
  triggerAction(actionId: string): void;
  dismiss(): void;
  hold(on: boolean): void;
}

export function useWidgetInbox(busy: boolean, deps: InboxDeps = pageInboxDeps): WidgetInboxView {
  const state = useRef<InboxState>(EMPTY_INBOX);
  const [showing, setShowing] = useState<ShowingMessage | null>(null);
  const [now, setNow] = useState(() => deps.now());
  const busyRef = useRef(busy);
  busyRef.current = busy;
  const depsRef = useRef(deps);
  depsRef.current = deps;

  const apply = useCallback((input: InboxInput) => {
    const step = widgetInbox(state.current, input);
    if (step.state !== state.current) {
      state.current = step.state;
      setShowing(step.state.showing);
    }
    // Best-effort: main treats a missing answer by its own rules.
    for (const report of step.reports) depsRef.current.send(report).catch(() => undefined);
  }, []);

  useEffect(() => {
    const d = depsRef.current;
    if (!d.live()) return;
    const stops: Unlisten[] = [];
    let gone = false;
    const keep = (pending: Promise<Unlisten>) =>
      pending.then((stop) => (gone ? stop() : stops.push(stop))).catch(() => undefined);
    keep(d.listen(WIDGET_MESSAGE_EVENT, (payload) => apply({ kind: 'receive', payload, now: depsRef.current.now(), busy: busyRef.current })));
    keep(d.listen(WIDGET_CANCEL_EVENT, (payload) => apply({ kind: 'cancel', payload })));
    return () => {
      gone = true;
      for (const stop of stops.splice(0)) stop();
    };
  }, [apply]);

  const active = showing !== null;
  useEffect(() => {
    if (!active) return;
    const d = depsRef.current;
    // The tick only runs the lifetime: the bar moves by itself, so nothing redraws until it ends.
    const timer = d.setInterval(() => apply({ kind: 'tick', now: depsRef.current.now() }), INBOX_TICK_MS);
    setNow(d.now());
    return () => d.clearInterval(timer);
  }, [active, apply]);

  return {
    showing,
    now,
    triggerAction: useCallback((actionId: string) => apply({ kind: 'action', actionId }), [apply]),
    dismiss: useCallback(() => apply({ kind: 'dismiss' }), [apply]),
    hold: useCallback((on: boolean) => {
      const at = depsRef.current.now();
      setNow(at);
      apply({ kind: 'hold', on, now: at });
    }, [apply]),
  };
}
