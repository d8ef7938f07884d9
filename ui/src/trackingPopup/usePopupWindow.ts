// What the popup does to its window: the zoom for the size setting, the document classes, the
// resize when the setting changes, the transparency repair, the drag from the card, and whether
// the display composites (without it the card fills the window).

import { useCallback, useEffect, useRef, useState, type MouseEvent } from 'react';
import { getCurrentWindow, invoke, isDesktopHost, isScreenComposited, subscribe, subscribeWith, type PlatformKind } from '../platform';
import { popupSize } from '../app/windows/popupSize';
import { keepOnScreen } from '../app/windows/windowChrome';
import { TRANSPARENT } from '../app/windows/windowColors';
import { readLocalSwitch } from '../services/localSwitches';
import { popupScale, sizeChangeSteps } from './popupRules';

export const POPUP_SIZE_EVENT = 'popup:size-changed';
export const POPUP_SIZE_KEY = 'zendaro:popup-size';
export const SIZE_FAILED_LOG = '[TPV2] Unable to apply the popup size:';

const CLASSES = ['is-tpv2'];

/** Controls never start a window drag. */
const NOT_DRAGGABLE =
  'button, input, textarea, select, a, [role="button"], [role="slider"], [role="menu"], [role="menuitem"], [role="menuitemradio"], [data-no-drag], [draggable="false"]';

export function startsDrag(target: EventTarget | null, button: number): boolean {
  if (button !== 0) return false;
  if (!(target instanceof Element)) return true;
  return target.closest(NOT_DRAGGABLE) === null;
}

async function resizeTo(platform: PlatformKind, preference: string): Promise<void> {
  const win = getCurrentWindow();
  const size = popupSize(platform, preference);
  await win.setResizable(true);
  await win.setSize(size);
  await win.setMinSize(size);
  await win.setMaxSize(size);
  await win.setResizable(false);
  await win.setMaximizable(false);
  if (platform !== 'macos') {
    await keepOnScreen(win, size);
    await win.setBackgroundColor(TRANSPARENT);
    await invoke('repair_window_transparency');
  }
}

export interface PopupWindow {
  composited: boolean;
  scale: number;
  onPointerDown(event: MouseEvent): void;
}

export function usePopupWindow(platform: PlatformKind, enabled: boolean): PopupWindow {
  const on = enabled && isDesktopHost();
  const [preference, setPreference] = useState(() => readLocalSwitch('popup-size'));
  const [composited, setComposited] = useState(true);
  const applied = useRef<number | null>(null);

  useEffect(() => {
    if (!enabled) return;
    const targets = [document.documentElement, document.body];
    const classes = platform === 'macos' ? [...CLASSES, 'is-tpv2-mac'] : CLASSES;
    for (const el of targets) el.classList.add(...classes);
    return () => {
      for (const el of targets) el.classList.remove(...classes);
    };
  }, [enabled, platform]);

  useEffect(() => {
    if (!on) return;
    let live = true;
    isScreenComposited()
      .then((value) => live && setComposited(value !== false))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [on]);

  // The first zoom on mount; back to 1 when the popup goes.
  useEffect(() => {
    if (!on) return;
    const scale = popupScale(readLocalSwitch('popup-size'));
    applied.current = scale;
    void getCurrentWindow().setZoom(scale).catch((error: unknown) => console.warn(SIZE_FAILED_LOG, error));
    return () => {
      applied.current = null;
      void getCurrentWindow().setZoom(1).catch(() => undefined);
    };
  }, [on]);

  useEffect(() => {
    if (!on) return;
    const reread = () => setPreference(readLocalSwitch('popup-size'));
    const onStorage = (event: StorageEvent) => {
      if (event.key === POPUP_SIZE_KEY) reread();
    };
    window.addEventListener('storage', onStorage);
    const stop = subscribe(POPUP_SIZE_EVENT, reread);
    return () => {
      window.removeEventListener('storage', onStorage);
      stop();
    };
  }, [on]);

  useEffect(() => {
    if (!on || applied.current === null) return;
    const from = applied.current;
    const to = popupScale(preference);
    const steps = sizeChangeSteps(from, to);
    if (steps.length === 0) return;
    void (async () => {
      try {
        for (const step of steps) {
          if (step === 'zoom') await getCurrentWindow().setZoom(to);
          else await resizeTo(platform, preference);
        }
        applied.current = to;
      } catch (error) {
        console.warn(SIZE_FAILED_LOG, error);
      }
    })();
  }, [on, preference, platform]);

  // A transparent window can lose its transparency when it comes back to the front.
  useEffect(() => {
    if (!on || platform === 'macos') return;
    return subscribeWith<boolean>(
      (handler) => getCurrentWindow().onFocusChanged(handler),
      (focused) => {
        if (focused) void invoke('repair_window_transparency').catch(() => undefined);
      },
    );
  }, [on, platform]);

  const onPointerDown = useCallback(
    (event: MouseEvent) => {
      if (!on || !startsDrag(event.target, event.button)) return;
      void getCurrentWindow().startDragging().catch(() => undefined);
    },
    [on],
  );

  return { composited, scale: popupScale(preference), onPointerDown };
}
