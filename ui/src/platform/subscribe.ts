// One way to follow a native or cross-window event. listen() answers its unlisten only once the
// host has the listener; a stop asked for before then must still drop it, and a handler must never
// run after its stop. Each caller used to write that out by hand.
import { useEffect, useRef } from 'react';
import { listen, type EventHandler, type Unlisten } from './host';

export interface SubscribeOptions {
  /** Runs once the listener is in place, unless stopped first (e.g. to ask for the current value). */
  onReady?: () => void;
  /** A listen the host refused; by default it is ignored. */
  onError?: (error: unknown) => void;
}

/** Follows `event` until the answered stop. */
export function subscribe(event: string, handler: EventHandler, options: SubscribeOptions = {}): () => void {
  return subscribeWith((live) => listen(event, live), handler, options);
}

/** The same for any listener that answers its unlisten later (a window's focus changes, say). */
export function subscribeWith<P>(
  start: (handler: (payload: P) => void) => Promise<Unlisten>,
  handler: (payload: P) => void,
  options: SubscribeOptions = {},
): () => void {
  let live = true;
  let stop: Unlisten | null = null;
  start((payload) => {
    if (live) handler(payload);
  })
    .then((unlisten) => {
      if (!live) return unlisten();
      stop = unlisten;
      options.onReady?.();
    })
    .catch((error: unknown) => options.onError?.(error));
  return () => {
    live = false;
    stop?.();
    stop = null;
  };
}

export interface NativeEventOptions extends SubscribeOptions {
  /** False: not listening (the effect's guard). Default true. */
  enabled?: boolean;
}

/** subscribe() for a component's lifetime; the latest handler runs, without listening again. */
export function useNativeEvent(event: string, handler: EventHandler, options: NativeEventOptions = {}): void {
  const latest = useRef({ handler, options });
  useEffect(() => {
    latest.current = { handler, options };
  });
  const enabled = options.enabled ?? true;
  useEffect(() => {
    if (!enabled) return;
    return subscribe(event, (payload) => latest.current.handler(payload), {
      onReady: () => latest.current.options.onReady?.(),
      onError: (error) => latest.current.options.onError?.(error),
    });
  }, [event, enabled]);
}

export interface SubscribeAllOptions {
  /** Runs once every listener is in place or refused, unless stopped first. */
  onReady?: () => void;
  onError?: (event: string, error: unknown) => void;
}

/** Several events under one stop, through `start` (listen, or a port's listen). */
export function subscribeAll(
  start: (event: string, handler: EventHandler) => Promise<Unlisten>,
  pairs: ReadonlyArray<readonly [string, EventHandler]>,
  options: SubscribeAllOptions = {},
): () => void {
  let live = true;
  let waiting = pairs.length;
  const settle = () => {
    if (--waiting === 0 && live) options.onReady?.();
  };
  const stops = pairs.map(([event, handler]) =>
    subscribeWith((live) => start(event, live), handler, {
      onReady: settle,
      onError: (error) => {
        options.onError?.(event, error);
        settle();
      },
    }),
  );
  return () => {
    live = false;
    for (const stop of stops) stop();
  };
}
