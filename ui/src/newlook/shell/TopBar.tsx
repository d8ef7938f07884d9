// The dashboard's top bar: rail toggle, search, theme, bell. It is the window's drag region,
// except its buttons and fields; Linux and macOS draw their own window controls.
import { useEffect, useRef, useState } from 'react';
import { Icon } from '../../components/Icon';
import { errorText, getCurrentWindow, isDesktopHost, type PlatformKind } from '../../platform';
import { setThemePreference } from '../../services/theme';
import { prefersReducedMotion } from '../../onboarding/useReducedMotion';

export const THEME_SWITCH_MS = 420;

export function searchHint(platform: PlatformKind): string {
  return platform === 'macos' ? '⌘ K' : 'Ctrl K';
}

export function currentTheme(): 'light' | 'dark' {
  return document.documentElement.dataset.theme === 'dark' ? 'dark' : 'light';
}

export function useDocumentTheme(): 'light' | 'dark' {
  const [theme, setTheme] = useState(currentTheme);
  useEffect(() => {
    const observer = new MutationObserver(() => setTheme(currentTheme()));
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ['data-theme'] });
    return () => observer.disconnect();
  }, []);
  return theme;
}

let switching: ReturnType<typeof setTimeout> | null = null;

export function chooseTheme(theme: 'light' | 'dark', saveToAccount?: (theme: 'light' | 'dark') => Promise<unknown>): void {
  if (!prefersReducedMotion()) {
    const root = document.documentElement;
    root.classList.add('theme-switching');
    if (switching) clearTimeout(switching);
    switching = setTimeout(() => {
      switching = null;
      root.classList.remove('theme-switching');
    }, THEME_SWITCH_MS);
  }
  setThemePreference(theme);
  saveToAccount?.(theme).catch((error: unknown) => console.warn('[NEW_LOOK] theme not saved to the account', errorText(error)));
}

const NOT_DRAGGING = 'button, input, select, textarea, a, [role="button"], [role="switch"], [data-no-drag]';

export interface TopBarProps {
  platform: PlatformKind;
  railExpanded: boolean;
  unread: number;
  onToggleRail: () => void;
  onSearch: () => void;
  onBell: () => void;
  saveTheme?: (theme: 'light' | 'dark') => Promise<unknown>;
}

export function TopBar({ platform, railExpanded, unread, onToggleRail, onSearch, onBell, saveTheme }: TopBarProps) {
  const theme = useDocumentTheme();
  const bar = useRef<HTMLElement>(null);
  const nativeControls = platform !== 'windows';
  const onMouseDown = (event: React.MouseEvent) => {
    if (event.button !== 0 || !isDesktopHost()) return;
    if ((event.target as Element).closest(NOT_DRAGGING)) return;
    getCurrentWindow().startDragging().catch(() => undefined);
  };
  return (
    <header ref={bar} className={`nl-topbar${nativeControls ? ' has-native-controls' : ''}`} data-drag-region="" onMouseDown={onMouseDown}>
      <button
        type="button"
        className="nl-brand"
        aria-label={railExpanded ? 'Collapse navigation' : 'Expand navigation'}
        aria-expanded={railExpanded}
        aria-controls="navigation"
        onClick={onToggleRail}
      >
        <Icon name="flame" size={20} className="nl-brand-mark" />
        <span className="nl-brand-name">Zendaro</span>
      </button>
      <button type="button" className="nl-search" onClick={onSearch}>
        <Icon name="search" size={16} />
        <span>Search or run a command</span>
        <kbd>{searchHint(platform)}</kbd>
      </button>
      <div className="nl-topbar-end">
        <div className="nl-theme-switch" role="group" aria-label="Theme">
          <button type="button" aria-label="Light theme" aria-pressed={theme === 'light'} onClick={() => theme !== 'light' && chooseTheme('light', saveTheme)}>
            <Icon name="sun" size={16} />
          </button>
          <button type="button" aria-label="Dark theme" aria-pressed={theme === 'dark'} onClick={() => theme !== 'dark' && chooseTheme('dark', saveTheme)}>
            <Icon name="moon" size={16} />
          </button>
        </div>
        <button type="button" className="nl-bell nl-icon-button" aria-label={unread > 0 ? `Notifications, ${unread} new` : 'Notifications'} onClick={onBell}>
          <Icon name="bell" size={18} />
          {unread > 0 && <span className="nl-bell-dot" aria-hidden="true" />}
        </button>
      </div>
    </header>
  );
}
