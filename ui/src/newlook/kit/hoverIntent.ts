// When a hovered target opens: after a short wait, unless another one is open or just closed.
export const HOVER_DELAY_MS = 140;
export const HOVER_GRACE_MS = 320;

export interface HoverIntent<T> {
  show(target: T, options?: { immediate?: boolean }): void;
  hide(target?: T): void;
  readonly open: T | null;
  dispose(): void;
}

export function createHoverIntent<T>(onChange: (open: T | null) => void, now: () => number = Date.now): HoverIntent<T> {
  let open: T | null = null;
  let closedAt = -Infinity;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const cancel = () => {
    if (timer) clearTimeout(timer);
    timer = null;
  };
  const set = (next: T | null) => {
    if (open === next) return;
    if (open !== null && next === null) closedAt = now();
    open = next;
    onChange(next);
  };
  const closeAll = () => {
    cancel();
    set(null);
  };
  window.addEventListener('scroll', closeAll, true);
  window.addEventListener('resize', closeAll);
  return {
    show(target, { immediate = false } = {}) {
      cancel();
      if (immediate || open !== null || now() - closedAt < HOVER_GRACE_MS) {
        set(target);
        return;
      }
      timer = setTimeout(() => {
        timer = null;
        set(target);
      }, HOVER_DELAY_MS);
    },
    hide(target) {
      cancel();
      if (target === undefined || target === open) set(null);
    },
    get open() {
      return open;
    },
    dispose() {
      cancel();
      window.removeEventListener('scroll', closeAll, true);
      window.removeEventListener('resize', closeAll);
    },
  };
}
