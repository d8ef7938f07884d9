// The page-to-shell channel: custom events on the window, and the page's sample-data flag.
import { createContext, useContext, useEffect } from 'react';

export const NAVIGATE_EVENT = 'newlook:navigate';
export const OPEN_SETTINGS_EVENT = 'newlook:open-settings';
export const OPEN_DRAWER_EVENT = 'newlook:open-drawer';

export function dispatchNavigate(route: string, options: { replace?: boolean } = {}): void {
  window.dispatchEvent(new CustomEvent(NAVIGATE_EVENT, { detail: options.replace ? { route, replace: true } : route }));
}

export function dispatchOpenDrawer(kind: string, value?: unknown): void {
  window.dispatchEvent(new CustomEvent(OPEN_DRAWER_EVENT, { detail: { kind, value } }));
}

export function dispatchOpenSettings(tab = 'general'): void {
  window.dispatchEvent(new CustomEvent(OPEN_SETTINGS_EVENT, { detail: tab }));
}

export const PagePreviewContext = createContext<(flag: boolean | null) => void>(() => undefined);

/** A page that shows sample data says so while it is shown. */
export function usePagePreview(flag: boolean): void {
  const set = useContext(PagePreviewContext);
  useEffect(() => {
    set(flag);
    return () => set(null);
  }, [flag, set]);
}
