// The web view's zoom: the design scale divided by the system's text scale factor.
import { getCurrentWindow, invoke, isDesktopHost } from '../../platform';

let designScale = 1;
let applied: number | null = null;
let listeners: Array<() => void> = [];

function readTextScale(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 1;
}

export async function applyDesignScale(): Promise<void> {
  if (!isDesktopHost()) return;
  try {
    const textScale = readTextScale(await invoke('get_text_scale_factor'));
    const zoom = designScale / textScale;
    if (applied !== null && Math.abs(zoom - applied) < 0.001) return;
    await getCurrentWindow().setZoom(zoom);
    applied = zoom;
  } catch (error) {
    console.warn('[WINDOW] Unable to apply the design scale:', error);
  }
}

export function setDesignScale(scale: number): Promise<void> {
  designScale = Number.isFinite(scale) && scale > 0 ? scale : 1;
  return applyDesignScale();
}

function watchPixelRatio(): void {
  if (typeof window.matchMedia !== 'function') return;
  const query = window.matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`);
  const onChange = () => {
    query.removeEventListener?.('change', onChange);
    void applyDesignScale();
    watchPixelRatio();
  };
  query.addEventListener?.('change', onChange);
  listeners.push(() => query.removeEventListener?.('change', onChange));
}

export function startDesignScale(): void {
  void applyDesignScale();
  watchPixelRatio();
}

export function resetDesignScaleForTests(): void {
  for (const stop of listeners) stop();
  listeners = [];
  designScale = 1;
  applied = null;
}
