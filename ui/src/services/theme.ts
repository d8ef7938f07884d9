// The light or dark look of every window, kept in step through the stored key and one
// cross-window event. Safe in a plain browser: the native and cross-window calls are skipped.
import { emit, getCurrentWindow, isDesktopHost, subscribe } from '../platform';

export type ThemePreference = 'auto' | 'light' | 'dark';
export type ResolvedTheme = 'light' | 'dark';

export const THEME_STORAGE_KEY = 'zendaro-theme';
export const THEME_CHANGE_EVENT = 'zendaro:theme-change';
export const THEME_CHANGED_EVENT = 'theme:changed';

export interface ThemeChangeDetail {
  preference: ThemePreference;
  theme: ResolvedTheme;
}

export function isThemePreference(value: unknown): value is ThemePreference {
  return value === 'auto' || value === 'light' || value === 'dark';
}

function randomBase36(length: number): string {
  let out = '';
  while (out.length < length) out += Math.random().toString(36).slice(2);
  return out.slice(0, length);
}

/** Tells this window's broadcasts from the others'. */
export const windowOrigin = `w-${Date.now().toString(36)}-${randomBase36(8)}`;

let forceLight = false;
let initialised = false;
const teardown: Array<() => void> = [];

function readStored(): string | null {
  try {
    return window.localStorage.getItem(THEME_STORAGE_KEY);
  } catch {
    return null;
  }
}

function store(preference: ThemePreference): void {
  try {
    window.localStorage.setItem(THEME_STORAGE_KEY, preference);
  } catch {
    // Storage may be off; the look still changes for this window.
  }
}

export function getThemePreference(): ThemePreference {
  const stored = readStored();
  return isThemePreference(stored) ? stored : 'light';
}

function systemPrefersDark(): boolean {
  try {
    if (typeof window.matchMedia !== 'function') return true;
    return window.matchMedia('(prefers-color-scheme: dark)').matches;
  } catch {
    return true;
  }
}

function prefersReducedMotion(): boolean {
  try {
    return typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  } catch {
    return false;
  }
}

export function resolveTheme(preference: ThemePreference): ResolvedTheme {
  if (preference === 'light' || preference === 'dark') return preference;
  return systemPrefersDark() && !forceLight ? 'dark' : 'light';
}

type ViewTransitionDocument = Document & { startViewTransition?: (update: () => void) => unknown };

// A view transition runs its update only once the page renders again; a web view that is not
// painting (hidden, throttled, no compositor) may never get there, so the change also lands on a timer.
export const THEME_TRANSITION_FALLBACK_MS = 300;
let themeGeneration = 0;

export function applyTheme(preference: ThemePreference, animate: boolean): ResolvedTheme {
  const theme = resolveTheme(preference);
  const root = document.documentElement;
  const generation = ++themeGeneration;
  const change = () => {
    // A late update from an earlier call must not undo a newer choice.
    if (generation !== themeGeneration) return;
    root.setAttribute('data-theme', theme);
    root.dataset.themePreference = preference;
  };
  const doc = document as ViewTransitionDocument;
  if (animate && !prefersReducedMotion() && typeof doc.startViewTransition === 'function' && root.getAttribute('data-theme') !== theme) {
    try {
      doc.startViewTransition(change);
    } catch {
      change();
    }
    window.setTimeout(change, THEME_TRANSITION_FALLBACK_MS);
  } else {
    change();
  }
  if (isDesktopHost()) getCurrentWindow().setTheme(theme).catch(() => undefined);
  return theme;
}

function dispatchChange(preference: ThemePreference, theme: ResolvedTheme): void {
  window.dispatchEvent(new CustomEvent<ThemeChangeDetail>(THEME_CHANGE_EVENT, { detail: { preference, theme } }));
}

export function setThemePreference(preference: ThemePreference): ResolvedTheme {
  const next = isThemePreference(preference) ? preference : 'light';
  store(next);
  const theme = applyTheme(next, true);
  dispatchChange(next, theme);
  if (isDesktopHost()) emit(THEME_CHANGED_EVENT, { preference: next, origin: windowOrigin }).catch(() => undefined);
  return theme;
}

/** Another window's broadcast; never re-emitted, so there is no echo. */
export function receiveThemeChanged(payload: unknown): void {
  if (!payload || typeof payload !== 'object') return;
  const { preference, origin } = payload as { preference?: unknown; origin?: unknown };
  if (!isThemePreference(preference) || origin === windowOrigin) return;
  if (readStored() !== preference) store(preference);
  const theme = applyTheme(preference, true);
  dispatchChange(preference, theme);
}

export function initTheme(): void {
  if (initialised) return;
  initialised = true;
  applyTheme(getThemePreference(), false);
  try {
    const query = window.matchMedia?.('(prefers-color-scheme: dark)');
    const onSystem = () => {
      const preference = getThemePreference();
      if (preference !== 'auto') return;
      dispatchChange(preference, applyTheme(preference, true));
    };
    query?.addEventListener?.('change', onSystem);
    teardown.push(() => query?.removeEventListener?.('change', onSystem));
  } catch {
    // No system colour-scheme query here.
  }
  const onStorage = (event: StorageEvent) => {
    if (event.key !== THEME_STORAGE_KEY) return;
    applyTheme(getThemePreference(), true);
  };
  window.addEventListener('storage', onStorage);
  teardown.push(() => window.removeEventListener('storage', onStorage));
  if (isDesktopHost()) {
    teardown.push(subscribe(THEME_CHANGED_EVENT, receiveThemeChanged));
  }
}

export function onThemeChange(callback: (preference: ThemePreference, theme: ResolvedTheme) => void): () => void {
  const onChange = (event: Event) => {
    const detail = (event as CustomEvent<ThemeChangeDetail>).detail;
    if (detail) callback(detail.preference, detail.theme);
  };
  const onStorage = (event: StorageEvent) => {
    if (event.key !== THEME_STORAGE_KEY) return;
    const preference = getThemePreference();
    callback(preference, resolveTheme(preference));
  };
  window.addEventListener(THEME_CHANGE_EVENT, onChange);
  window.addEventListener('storage', onStorage);
  return () => {
    window.removeEventListener(THEME_CHANGE_EVENT, onChange);
    window.removeEventListener('storage', onStorage);
  };
}

/** The main window shows its sign-in and start-up screens light while the preference is "auto". */
export function setThemeForceLight(flag: boolean): void {
  if (flag === forceLight) return;
  forceLight = flag;
  const preference = getThemePreference();
  if (!initialised || preference !== 'auto') return;
  dispatchChange(preference, applyTheme(preference, false));
}

/** The account's theme counts only on a device that has not chosen one itself. */
export function adoptAccountTheme(theme: unknown): void {
  if (theme !== 'light' && theme !== 'dark') return;
  if (isThemePreference(readStored())) return;
  setThemePreference(theme);
}

export function resetThemeForTests(): void {
  for (const stop of teardown.splice(0)) stop();
  initialised = false;
  forceLight = false;
}
