// The main window's automations kit (auto-start, suggestions, voice) loads after the popup's first
// paint, so its code stays out of every window's first load. The tracking provider gets standing
// slots at once: calls made before the kit is there wait for it, in order.
import { lazy, Suspense, useEffect, useState } from 'react';
import type { TrackingAutomations } from '../../services/tracking/TimeTrackingProvider';
import type { TrackingAutomationsDriverProps } from '../../services/tracking/automations/TrackingAutomationsDriver';
import type { TrackingAutomationsKit } from '../../services/tracking/automations/trackingAutomations';
import type { WidgetPort } from '../../services/tracking/automations/widgetPort';
import { mainWidgetChannel } from '../../services/widget/widgetChannel';

/** What the main window gives its tracking provider before the kit itself has loaded. */
export interface DeferredAutomations {
  slots: Required<Pick<TrackingAutomations, DeferredSlot>> & Pick<TrackingAutomations, 'widget'>;
  /** Starts the load once; every call answers the same kit. */
  load(): Promise<TrackingAutomationsKit>;
  /** The kit once loaded, else null. */
  loaded(): TrackingAutomationsKit | null;
}

// The slots the kit fills. A slot it leaves empty stays absent here too: the provider falls back
// on its own when one is missing (a notice with no showNotice is logged).
export const DEFERRED_SLOTS = ['beforeMonitorStart', 'onIdleBoundary', 'onManualStart', 'onManualStop', 'onSuspendClose', 'onLocalDataRefresh', 'showNotice', 'sendRuleNotification'] as const;
type DeferredSlot = (typeof DEFERRED_SLOTS)[number];

export const LOAD_FAILED_LOG = '[TIME_TRACKING_CONTEXT] Failed to load the automations:';

const importDriver = () => import('../../services/tracking/automations/TrackingAutomationsDriver');
// The driver's chunk comes with the kit's, so the driver mounts without a second wait; so does the
// notification manager the kit's notices go through.
const loadKit = () =>
  Promise.all([
    import('../../services/tracking/automations/trackingAutomations'),
    importDriver(),
    import('../../services/notifications/notificationManager'),
  ]).then(([m]) => m.createTrackingAutomations());

export function deferTrackingAutomations(create: () => Promise<TrackingAutomationsKit> = loadKit, widget: WidgetPort = mainWidgetChannel()): DeferredAutomations {
  let kit: TrackingAutomationsKit | null = null;
  let pending: Promise<TrackingAutomationsKit> | null = null;
  const load = () => {
    pending ??= create().then((made) => (kit = made));
    return pending;
  };
  // Before the kit is there a call waits on the load, and calls keep their order: a boundary or
  // a manual start told before it loads still reaches it.
  const forward = <K extends DeferredSlot>(slot: K) =>
    ((...args: unknown[]) => {
      const call = (made: TrackingAutomationsKit) => (made.slots[slot] as ((...a: unknown[]) => unknown) | undefined)?.(...args);
      if (kit) return call(kit);
      const waited = load().then(call);
      if (slot === 'beforeMonitorStart') return waited.then(() => undefined);
      // A rule's sender answers whether it was shown: one told before the load still gets its answer.
      if (slot === 'sendRuleNotification') return waited.catch((error: unknown) => (console.warn(LOAD_FAILED_LOG, error instanceof Error ? error.message : String(error)), false));
      waited.catch((error: unknown) => console.warn(LOAD_FAILED_LOG, error instanceof Error ? error.message : String(error)));
      return undefined;
    }) as Required<TrackingAutomations>[K];
  // The channel is there from the start: the idle-return offer needs no kit.
  const slots = { ...Object.fromEntries(DEFERRED_SLOTS.map((slot) => [slot, forward(slot)])), widget } as DeferredAutomations['slots'];
  return { slots, load, loaded: () => kit };
}

const TrackingAutomationsDriver = lazy(() => importDriver().then((m) => ({ default: m.TrackingAutomationsDriver })));

// With the popup up, the load waits for the frame after its first paint; without a frame (a hidden
// window) it starts after this delay.
export const AUTOMATIONS_START_DELAY_MS = 1_000;

export function DeferredAutomationsDriver({ deferred, ...props }: Omit<TrackingAutomationsDriverProps, 'kit'> & { deferred: DeferredAutomations }) {
  const [kit, setKit] = useState<TrackingAutomationsKit | null>(() => deferred.loaded());
  const { surfaceActive } = props;
  useEffect(() => {
    if (kit) return undefined;
    let live = true;
    const start = () => {
      deferred.load().then(
        (made) => live && setKit(made),
        (error: unknown) => console.warn(LOAD_FAILED_LOG, error instanceof Error ? error.message : String(error)),
      );
    };
    const timer = setTimeout(start, AUTOMATIONS_START_DELAY_MS);
    // rAF runs before its frame is painted: a timeout set inside it runs after that paint.
    let afterPaint: ReturnType<typeof setTimeout> | undefined;
    const frame = surfaceActive ? requestAnimationFrame(() => (afterPaint = setTimeout(start, 0))) : null;
    return () => {
      live = false;
      clearTimeout(timer);
      clearTimeout(afterPaint);
      if (frame !== null) cancelAnimationFrame(frame);
    };
  }, [deferred, kit, surfaceActive]);
  if (!kit) return null;
  return (
    <Suspense fallback={null}>
      <TrackingAutomationsDriver kit={kit} {...props} />
    </Suspense>
  );
}
