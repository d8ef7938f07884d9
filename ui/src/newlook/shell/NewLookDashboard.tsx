// The dashboard window's shell around every page: top bar, rail, page area, palette, drawer,
// toast and the Settings slot. It owns the dashboard's routing.
import { Suspense, useCallback, useEffect, useMemo, useReducer, useRef, useState } from 'react';
import { detectPlatform, errorText, getCurrentWindow, isDesktopHost, useNativeEvent, type PlatformKind } from '../../platform';
import type { DashboardIntent } from '../../app/windows/dashboardIntent';
import { applyDashboardLayout } from '../../app/windows/windowChrome';
import { chromeContext } from '../../app/windows/chromeContext';
import { buildConfig } from '../../services/buildConfig';
import { LeaderboardAutoSubmit } from '../../services/leaderboard/LeaderboardAutoSubmit';
import { sessionStore } from '../data/liveStores';
import { LiveBridge, useLiveSourcesContext } from '../live/LiveBridge';
import { ToastPresenter } from '../live/ToastPresenter';
import { useSession } from '../live/stores';
import { uiStore } from '../live/uiStore';
import { CommandPalette } from './CommandPalette';
import { EntryEditor } from './EntryEditor';
import { NavRail } from './NavRail';
import { devToolsOn, newLookRoutes, routeHead } from './newLookRoutes';
import { PAGE_TITLES, PageCard, pageFor, type NewLookPageProps } from './pageSlots';
import { paletteCommands } from './paletteCommands';
import { SettingsSlot } from './SettingsSlot';
import { SideDrawer } from './SideDrawer';
import { chooseTheme, TopBar, useDocumentTheme } from './TopBar';
import { NARROW_QUERY, initialShellState, shellReducer, showsPreview, storeRailExpanded, type DrawerContent } from './shellState';
import { topModal } from './modal';
import { initialCalendarState, useCalendarRouteState } from '../calendar/CalendarPage/calendarState';
import { NAVIGATE_EVENT, OPEN_DRAWER_EVENT, OPEN_SETTINGS_EVENT, PagePreviewContext } from './windowEvents';
import './newlook.css';

export const BELL_READ_KEY = 'zendaro:bell-whats-new-read';
const SCROLLED_PX = 8;

export interface NewLookDashboardProps {
  /** The page asked for by the window's address or the main window; each new request counts. */
  page: string;
  pageRequest?: number;
  intent?: DashboardIntent | null;
  platform?: PlatformKind;
  /** Saves a chosen theme to the account's profile. */
  saveTheme?: (theme: 'light' | 'dark') => Promise<unknown>;
}

function useShellListener(event: string, handler: (payload: unknown) => void, failure: string) {
  useNativeEvent(event, handler, {
    enabled: isDesktopHost(),
    onError: (error: unknown) => console.warn(failure, errorText(error)),
  });
}

type ShellProps = Required<Omit<NewLookDashboardProps, 'intent' | 'saveTheme'>> & {
  intent: DashboardIntent | null;
  saveTheme?: NewLookDashboardProps['saveTheme'];
};

function Shell({ page, pageRequest = 0, intent = null, platform, saveTheme }: ShellProps) {
  const [state, dispatch] = useReducer(shellReducer, page, (p) => initialShellState(p));
  const [preview, setPreview] = useState<boolean | null>(null);
  const area = useRef<HTMLDivElement>(null);
  const session = useSession();
  const sources = useLiveSourcesContext();
  const theme = useDocumentTheme();
  const head = routeHead(state.route);
  const lastHead = useRef(head);
  const [calendarState, setCalendarState] = useCalendarRouteState(head);

  const navigate = useCallback((text: string, options: { replace?: boolean } = {}) => {
    const parsed = newLookRoutes(text);
    const sameHead = routeHead(parsed.route) === lastHead.current;
    dispatch({ type: 'navigate', parsed, replace: Boolean(options.replace) });
    if (!(options.replace && sameHead)) area.current?.scrollTo?.({ top: 0 });
  }, []);
  useEffect(() => {
    lastHead.current = head;
  }, [head]);

  const openSettings = useCallback((tab = 'general') => {
    dispatch({ type: 'open-settings', tab: typeof tab === 'string' && tab ? tab : 'general' });
  }, []);

  const openDrawer = useCallback(
    (content: DrawerContent) => {
      if (content.kind === 'projects') {
        const id = content.value && typeof content.value === 'object' ? (content.value as { id?: unknown }).id : undefined;
        navigate(typeof id === 'string' && id ? `projects/${id}` : 'projects');
        return;
      }
      dispatch({ type: 'open-drawer', content });
    },
    [navigate],
  );

  // Window URL and main-window requests.
  const firstRequest = useRef(pageRequest);
  useEffect(() => {
    if (pageRequest === firstRequest.current) return;
    navigate(page);
  }, [page, pageRequest, navigate]);

  const handledIntent = useRef<string | null>(null);
  useEffect(() => {
    if (!intent || handledIntent.current === intent.id) return;
    handledIntent.current = intent.id;
    navigate(intent.page);
    openDrawer({ kind: 'note', value: { intent: intent.kind === 'checkin-note' ? intent : null } });
  }, [intent, navigate, openDrawer]);

  // The page-to-shell channel.
  useEffect(() => {
    const onNavigate = (event: Event) => {
      const detail = (event as CustomEvent).detail as unknown;
      if (typeof detail === 'string') navigate(detail);
      else if (detail && typeof detail === 'object' && typeof (detail as { route?: unknown }).route === 'string') {
        navigate((detail as { route: string }).route, { replace: Boolean((detail as { replace?: unknown }).replace) });
      }
    };
    const onSettings = (event: Event) => {
      const detail = (event as CustomEvent).detail as unknown;
      openSettings(typeof detail === 'string' && detail ? detail : 'general');
    };
    const onDrawer = (event: Event) => {
      const detail = (event as CustomEvent).detail as { kind?: unknown; value?: unknown } | null;
      if (!detail || typeof detail.kind !== 'string' || !detail.kind) return;
      openDrawer({ kind: detail.kind, value: detail.value });
    };
    window.addEventListener(NAVIGATE_EVENT, onNavigate);
    window.addEventListener(OPEN_SETTINGS_EVENT, onSettings);
    window.addEventListener(OPEN_DRAWER_EVENT, onDrawer);
    return () => {
      window.removeEventListener(NAVIGATE_EVENT, onNavigate);
      window.removeEventListener(OPEN_SETTINGS_EVENT, onSettings);
      window.removeEventListener(OPEN_DRAWER_EVENT, onDrawer);
    };
  }, [navigate, openSettings, openDrawer]);

  useShellListener(
    'tracking:active-project',
    (payload) => {
      const id = payload && typeof payload === 'object' ? (payload as { projectId?: unknown }).projectId : undefined;
      if (typeof id !== 'string' || !id || !sources) return;
      const found = sources.projects.find((p) => p.id === id);
      if (found) sources.syncActiveProject(found);
      else void sources.refreshProjects().then((list) => {
        const again = list.find((p) => p.id === id);
        if (again) sources.syncActiveProject(again);
      });
    },
    '[NEW_LOOK] tracking:active-project listener failed',
  );

  // Window layout and the first project read.
  useEffect(() => {
    if (!isDesktopHost()) return;
    applyDashboardLayout(getCurrentWindow(), chromeContext(platform)).catch((error: unknown) =>
      console.warn('[NEW_LOOK] Unable to apply the dashboard window layout:', errorText(error)),
    );
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // A narrowing window folds the rail without storing it.
  useEffect(() => {
    if (typeof window.matchMedia !== 'function') return;
    const query = window.matchMedia(NARROW_QUERY);
    const onChange = () => query.matches && dispatch({ type: 'collapse-rail' });
    query.addEventListener?.('change', onChange);
    return () => query.removeEventListener?.('change', onChange);
  }, []);

  // Ctrl+K anywhere, unless another modal dialog is open.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey || event.key.toLowerCase() !== 'k') return;
      const top = topModal();
      if (top && !top.classList.contains('nl-palette')) return;
      event.preventDefault();
      dispatch({ type: 'palette', open: !top });
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const drawerClosed = useCallback(() => dispatch({ type: 'drawer-closed' }), []);

  const toggleRail = () => {
    storeRailExpanded(!state.railExpanded);
    dispatch({ type: 'toggle-rail' });
  };

  const openBell = () => {
    openDrawer({ kind: 'notifications' });
    uiStore.markAllRead();
    try {
      window.localStorage.setItem(BELL_READ_KEY, buildConfig.version);
    } catch {
      // The dot comes back next time; nothing else depends on it.
    }
  };

  const openSession = () => {
    const clock = Date.now();
    const s = sessionStore.get();
    const startMs = s.sessionStart ? Date.parse(s.sessionStart) : NaN;
    openDrawer({
      kind: 'session',
      value: {
        id: s.entryId ?? 'live',
        projectId: s.projectId,
        title: s.sessionTitle,
        startMs: Number.isFinite(startMs) ? startMs : clock,
        endMs: clock,
        isLive: true,
        duration: 0,
      },
    });
  };

  const commands = useMemo(
    () =>
      paletteCommands({
        platform,
        tracking: session.tracking,
        onBreak: session.onBreak,
        project: session.project,
        projects: session.projects,
        theme,
        devTools: devToolsOn(),
        toggleTracking: () => void uiStore.toggleTracking(),
        toggleBreak: () => void uiStore.toggleBreak(),
        openNote: () => openDrawer({ kind: 'note', value: { intent: null } }),
        switchProject: (id) => void uiStore.switchProject(id),
        navigate,
        setTheme: (next) => chooseTheme(next, saveTheme),
        openSettings,
      }),
    // The palette's list is rebuilt when it opens or its inputs change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [platform, session.tracking, session.onBreak, session.project, session.projects, theme, state.paletteOpen, navigate, openSettings, openDrawer, saveTheme],
  );

  const pageProps: NewLookPageProps = {
    route: state.route,
    page: state.route,
    navigate,
    openDrawer,
    openSettings,
    say: uiStore.say,
  };
  if (head === 'calendar') {
    pageProps.calendar = {
      state: calendarState ?? initialCalendarState(),
      setState: setCalendarState,
      onEditEntries: () => {
        navigate('calendar/edit', { replace: true });
        area.current?.scrollTo?.({ top: 0 });
      },
      onOpenDashboard: () => navigate('dashboard'),
    };
  }
  let content;
  if (state.route === 'calendar/edit') {
    content = (
      <EntryEditor
        initialDay={calendarState?.date}
        onBack={() => {
          navigate('calendar', { replace: true });
          area.current?.scrollTo?.({ top: 0 });
        }}
      />
    );
  } else {
    const Page = pageFor(head);
    content = Page ? (
      <Suspense fallback={null}>
        <Page {...pageProps} />
      </Suspense>
    ) : (
      <PageCard title={PAGE_TITLES[head] ?? 'Dashboard'} data-route={state.route} />
    );
  }

  const classes = ['nl-shell', state.railExpanded ? 'is-rail-expanded' : 'is-rail-collapsed', state.railFirst && 'is-rail-first', state.scrolled && 'is-scrolled']
    .filter(Boolean)
    .join(' ');
  return (
    <div className={classes} data-route={state.route}>
      <a className="nl-skip" href="#page-content" onClick={(event) => (event.preventDefault(), area.current?.focus())}>
        Skip to content
      </a>
      <TopBar
        platform={platform}
        railExpanded={state.railExpanded}
        unread={session.unread}
        onToggleRail={toggleRail}
        onSearch={() => dispatch({ type: 'palette', open: true })}
        onBell={openBell}
        saveTheme={saveTheme}
      />
      <NavRail route={state.route} expanded={state.railExpanded} navigate={navigate} openSettings={openSettings} onOpenSession={openSession} />
      <main className={`nl-page page-${head}${state.generation === 0 ? ' is-first' : ''}`}>
        <div
          id="page-content"
          className="nl-page-area"
          ref={area}
          tabIndex={-1}
          onScroll={(event) => dispatch({ type: 'scrolled', scrolled: event.currentTarget.scrollTop > SCROLLED_PX })}
        >
          <PagePreviewContext.Provider value={setPreview}>
            <div className="nl-page-body" key={state.generation}>
              {content}
            </div>
          </PagePreviewContext.Provider>
          <footer className="nl-footer">
            <span>Stored on your device</span>
            {showsPreview(state.route, preview) && <span>Design preview · Sample data</span>}
          </footer>
        </div>
      </main>
      {state.settings.mounted && (
        <SettingsSlot open={state.settings.open} tab={state.settings.tab} onClose={() => dispatch({ type: 'close-settings' })} />
      )}
      <SideDrawer
        content={state.drawer}
        closing={state.drawerClosing}
        onClosing={() => dispatch({ type: 'drawer-closing' })}
        onClosed={drawerClosed}
      />
      <CommandPalette open={state.paletteOpen} commands={commands} platform={platform} onClose={() => dispatch({ type: 'palette', open: false })} />
      <ToastPresenter />
      <LeaderboardAutoSubmit />
    </div>
  );
}

export default function NewLookDashboard({ page, pageRequest = 0, intent = null, platform = detectPlatform(), saveTheme }: NewLookDashboardProps) {
  return (
    <LiveBridge>
      <Shell page={page} pageRequest={pageRequest} intent={intent} platform={platform} saveTheme={saveTheme} />
    </LiveBridge>
  );
}
