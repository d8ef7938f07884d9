import { useEffect, type RefObject } from 'react';
import { pageIsHidden } from '../../services/pageVisibility';
import { FLICKER_LOOP_S, FLICKER_STEPS_PER_S, HURRIED_LOOP_S, SWAY_LOOP_S, flameFrame, flameTransform, swayTilt } from './flicker';

const REDUCED = '(prefers-reduced-motion: reduce)';

function reducedMotion(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia(REDUCED).matches;
}

/** Steps the flame and the wicks while `active`, unless the person prefers reduced motion. */
export function useFlicker(root: RefObject<HTMLElement | null>, active: boolean, hurried: boolean, swayOnly = false) {
  useEffect(() => {
    const element = root.current;
    if (!active || !element) return;
    const flame = element.querySelector<HTMLElement>('.candle-art__flame img');
    const wicks = [...element.querySelectorAll<HTMLElement>('.candle-art__wick img')];
    const clear = () => {
      if (flame) flame.style.transform = '';
      for (const wick of wicks) wick.style.transform = '';
    };
    let timer: ReturnType<typeof setInterval> | null = null;
    const started = performance.now();
    const step = () => {
      const seconds = (performance.now() - started) / 1000;
      if (flame && !swayOnly) flame.style.transform = flameTransform(flameFrame(seconds / (hurried ? HURRIED_LOOP_S : FLICKER_LOOP_S)));
      const tilt = `rotate(${swayTilt(seconds / SWAY_LOOP_S).toFixed(2)}deg)`;
      for (const wick of wicks) wick.style.transform = tilt;
    };
    const run = () => {
      if (timer !== null) clearInterval(timer);
      timer = null;
      if (reducedMotion()) return clear();
      // A hidden page shows nothing: no timer wakes it until it shows again.
      if (pageIsHidden()) return;
      step();
      timer = setInterval(step, 1000 / FLICKER_STEPS_PER_S);
    };
    run();
    const query = typeof window.matchMedia === 'function' ? window.matchMedia(REDUCED) : null;
    query?.addEventListener?.('change', run);
    document.addEventListener('visibilitychange', run);
    return () => {
      if (timer !== null) clearInterval(timer);
      query?.removeEventListener?.('change', run);
      document.removeEventListener('visibilitychange', run);
      clear();
    };
  }, [root, active, hurried, swayOnly]);
}
