// The widget's per-device preferences, shared by every window through storage and one event.
import { emit, isDesktopHost, listen, subscribeWith } from '../../platform';

export interface WidgetPrefs {
  enabled: boolean;
  chime: boolean;
  mutedMoments: string[];
  side: 'left' | 'right';
}

export const WIDGET_PREFS_KEY = 'zendaro:widget-prefs';
export const WIDGET_PREFS_EVENT = 'widget:prefs-changed';

export function normalizeWidgetPrefs(value: unknown): WidgetPrefs {
  const raw = value && typeof value === 'object' ? (value as Record<string, unknown>) : {};
  return {
    enabled: typeof raw.enabled === 'boolean' ? raw.enabled : true,
    chime: typeof raw.chime === 'boolean' ? raw.chime : false,
    mutedMoments: Array.isArray(raw.mutedMoments) ? raw.mutedMoments.filter((m): m is string => typeof m === 'string') : [],
    side: raw.side === 'right' ? 'right' : 'left',
  };
}

export function readWidgetPrefs(): WidgetPrefs {
  try {
    const text = window.localStorage.getItem(WIDGET_PREFS_KEY);
    return normalizeWidgetPrefs(text ? JSON.parse(text) : null);
  } catch {
    return normalizeWidgetPrefs(null);
  }
}

function store(prefs: WidgetPrefs): void {
  try {
    window.localStorage.setItem(WIDGET_PREFS_KEY, JSON.stringify(prefs));
  } catch {
    // Without storage the change lives only in this window.
  }
}

export function updateWidgetPrefs(partial: Partial<WidgetPrefs>): WidgetPrefs {
  const prefs = normalizeWidgetPrefs({ ...readWidgetPrefs(), ...partial });
  store(prefs);
  if (isDesktopHost()) emit(WIDGET_PREFS_EVENT, prefs).catch(() => undefined);
  return prefs;
}

export function subscribeWidgetPrefs(callback: (prefs: WidgetPrefs) => void): () => void {
  const onStorage = (event: StorageEvent) => {
    if (event.key === WIDGET_PREFS_KEY) callback(readWidgetPrefs());
  };
  window.addEventListener('storage', onStorage);
  // The platform's listen by name, so a window's host stand-in in a test is what it follows.
  const stopEvent = isDesktopHost()
    ? subscribeWith((live) => listen(WIDGET_PREFS_EVENT, live), (payload: unknown) => {
        if (payload && typeof payload === 'object') {
          const prefs = normalizeWidgetPrefs(payload);
          store(prefs);
          callback(prefs);
        } else {
          callback(readWidgetPrefs());
        }
      })
    : () => undefined;
  return () => {
    window.removeEventListener('storage', onStorage);
    stopEvent();
  };
}
