// The widget page's side of the click-through regions: the poll over the window and the pointer,
// gated by the native side's word on the pointer's reach, the presses, and the region list the
// view draws from.
import { useEffect, useRef, useState } from 'react';
import { emitTo, getCurrentWindow, isDesktopHost, type Unlisten } from '../../platform';
import { MAIN_LABEL } from '../../services/widget/widgetChannel';
import { PRESS_HOLD_MS, bridgeRegion, type Box, type MeasuredRegion, type PressRecord, type RegionName } from './clickThrough';
import { PointerPoll } from './pointerPoll';

export const CURSOR_EVENT = 'widget:cursor';

const boxOf = (el: Element | null): Box | null => {
  if (!el) return null;
  const r = el.getBoundingClientRect();
  return r.width > 0 && r.height > 0 ? { x: r.left, y: r.top, width: r.width, height: r.height } : null;
};

const union = (a: Box, b: Box | null): Box => {
  if (!b) return a;
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return { x, y, width: Math.max(a.x + a.width, b.x + b.width) - x, height: Math.max(a.y + a.height, b.y + b.height) - y };
};

/** The regions of the widget under `root`, in page pixels, in the fixed order. */
export function measureRegions(root: HTMLElement | null, open: boolean): MeasuredRegion[] {
  if (!root) return [];
  const out: MeasuredRegion[] = [];
  const candle = boxOf(root.querySelector('.desktop-widget__candle'));
  if (candle) out.push({ name: 'candle', rect: candle });
  const bar = boxOf(root.querySelector('.desktop-widget__bar'));
  if (bar) out.push({ name: 'capsule', rect: open ? union(bar, boxOf(root.querySelector('.desktop-widget__tools'))) : bar });
  const layers = root.querySelectorAll('[data-layer-region]:not([data-leaving])');
  const layer = layers.length > 0 ? layers[layers.length - 1]! : null;
  const name = layer?.getAttribute('data-layer-region') as RegionName | null;
  const rect = boxOf(layer);
  if (rect && name) {
    out.push({ name, rect });
    const gap = bar ? bridgeRegion(rect, bar) : null;
    if (gap) out.push({ name: 'bridge', rect: gap });
  }
  return out;
}

export interface PointerRegions {
  regions: RegionName[];
  /** The last press anywhere in the widget. */
  press: React.MutableRefObject<PressRecord | null>;
}

export function usePointerRegions(
  root: React.RefObject<HTMLElement | null>,
  options: { open: () => boolean; moving: () => boolean },
): PointerRegions {
  const [regions, setRegions] = useState<RegionName[]>([]);
  const press = useRef<PressRecord | null>(null);
  const opts = useRef(options);
  opts.current = options;

  useEffect(() => {
    const onDown = (event: PointerEvent) => {
      const target = event.target instanceof Element ? event.target : null;
      press.current = {
        at: Date.now(),
        onCandle: Boolean(target?.closest('.desktop-widget__candle')),
        onWidget: Boolean(target?.closest('.desktop-widget__candle, .desktop-widget__bar')),
        down: true,
      };
    };
    const onUp = () => {
      if (press.current) press.current = { ...press.current, down: false };
    };
    // Captured before the view handles it.
    document.addEventListener('pointerdown', onDown, true);
    document.addEventListener('pointerup', onUp, true);
    document.addEventListener('pointercancel', onUp, true);
    return () => {
      document.removeEventListener('pointerdown', onDown, true);
      document.removeEventListener('pointerup', onUp, true);
      document.removeEventListener('pointercancel', onUp, true);
    };
  }, []);

  useEffect(() => {
    if (!isDesktopHost()) return;
    const win = getCurrentWindow();
    const poll = new PointerPoll({
      now: () => Date.now(),
      setInterval: (run, ms) => window.setInterval(run, ms),
      clearInterval: (handle) => window.clearInterval(handle as number),
      readWindow: () => win.pointer(),
      measure: () => measureRegions(root.current, opts.current.open()),
      ratio: () => window.devicePixelRatio,
      setIgnore: (ignore) => win.setIgnoreCursorEvents(ignore),
      publish: (names) => setRegions(names),
      sendCursor: (report) => void emitTo(MAIN_LABEL, CURSOR_EVENT, report).catch(() => undefined),
      hold: () => {
        const p = press.current;
        return opts.current.moving() || Boolean(p && p.down && p.onWidget && Date.now() - p.at < PRESS_HOLD_MS);
      },
    });
    let gone = false;
    let stopReach: Unlisten | null = null;
    // Polls at once, and only while the pointer is within reach from then on; a shell without the
    // reach watch leaves it polling all the time.
    poll.start(true);
    win
      .onPointerReach((near, pointer) => poll.setNear(near, pointer))
      .then((stop) => (gone ? stop() : (stopReach = stop)))
      .catch(() => undefined);
    win.watchPointerReach(true).then((near) => !gone && poll.setNear(near)).catch(() => undefined);
    return () => {
      gone = true;
      poll.stop();
      stopReach?.();
      void win.watchPointerReach(false).catch(() => undefined);
    };
  }, [root]);

  return { regions, press };
}
