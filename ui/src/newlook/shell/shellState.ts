// The shell's own state: route, rail, page generation, palette, Settings and drawer.
import { newLookRoutes, routeHead, type ParsedRoute } from './newLookRoutes';

export const SIDEBAR_KEY = 'zendaro:sidebar-collapsed';
export const NARROW_QUERY = '(max-width: 1000px)';

export interface DrawerContent {
  kind: string;
  value?: unknown;
}

export interface ShellState {
  route: string;
  railExpanded: boolean;
  railFirst: boolean;
  scrolled: boolean;
  generation: number;
  paletteOpen: boolean;
  settings: { mounted: boolean; open: boolean; tab: string };
  drawer: DrawerContent | null;
  drawerClosing: boolean;
}

function readKey(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function storeRailExpanded(expanded: boolean): void {
  try {
    window.localStorage.setItem(SIDEBAR_KEY, expanded ? '0' : '1');
  } catch {
    // Storage off: the rail still flips for this window.
  }
}

export function initialRailExpanded(narrow: boolean, stored: string | null = readKey(SIDEBAR_KEY)): boolean {
  if (narrow) return false;
  return stored !== '1';
}

export function isNarrow(): boolean {
  try {
    return typeof window.matchMedia === 'function' && window.matchMedia(NARROW_QUERY).matches;
  } catch {
    return false;
  }
}

export function initialShellState(page: string, narrow: boolean = isNarrow()): ShellState {
  const parsed = newLookRoutes(page);
  return {
    route: parsed.route,
    railExpanded: initialRailExpanded(narrow),
    railFirst: true,
    scrolled: false,
    generation: 0,
    paletteOpen: false,
    settings: parsed.settingsTab ? { mounted: true, open: true, tab: parsed.settingsTab } : { mounted: false, open: false, tab: 'general' },
    drawer: null,
    drawerClosing: false,
  };
}

export type ShellAction =
  | { type: 'navigate'; parsed: ParsedRoute; replace: boolean }
  | { type: 'toggle-rail' }
  | { type: 'collapse-rail' }
  | { type: 'scrolled'; scrolled: boolean }
  | { type: 'palette'; open: boolean }
  | { type: 'open-settings'; tab: string }
  | { type: 'close-settings' }
  | { type: 'open-drawer'; content: DrawerContent }
  | { type: 'drawer-closing' }
  | { type: 'drawer-closed' };

export function shellReducer(state: ShellState, action: ShellAction): ShellState {
  switch (action.type) {
    case 'navigate': {
      const { parsed, replace } = action;
      const settings = parsed.settingsTab ? { mounted: true, open: true, tab: parsed.settingsTab } : state.settings;
      if (replace && routeHead(parsed.route) === routeHead(state.route)) return { ...state, route: parsed.route, settings };
      return { ...state, route: parsed.route, generation: state.generation + 1, scrolled: false, settings };
    }
    case 'toggle-rail':
      return { ...state, railExpanded: !state.railExpanded, railFirst: false };
    case 'collapse-rail':
      return state.railExpanded ? { ...state, railExpanded: false } : state;
    case 'scrolled':
      return state.scrolled === action.scrolled ? state : { ...state, scrolled: action.scrolled };
    case 'palette':
      return state.paletteOpen === action.open ? state : { ...state, paletteOpen: action.open };
    case 'open-settings':
      return { ...state, settings: { mounted: true, open: true, tab: action.tab } };
    case 'close-settings':
      return { ...state, settings: { ...state.settings, open: false } };
    case 'open-drawer':
      return { ...state, drawer: action.content, drawerClosing: false };
    case 'drawer-closing':
      return state.drawer ? { ...state, drawerClosing: true } : state;
    case 'drawer-closed':
      return { ...state, drawer: null, drawerClosing: false };
  }
}

export const DRAWER_TITLES: Record<string, string> = {
  note: 'A note for today',
  session: 'Session details',
  apps: 'Application activity',
  notifications: 'Your updates',
};

export function drawerTitle(kind: string): string {
  return DRAWER_TITLES[kind] ?? 'Details';
}

/** Footer's sample-data line: the page's own flag wins, else the routes that show sample data. */
export function showsPreview(route: string, flag: boolean | null): boolean {
  if (flag !== null) return flag;
  if (route === 'board' || route === 'projects/invoices') return true;
  return route.startsWith('projects/') && route.slice('projects/'.length).startsWith('invoice-');
}
