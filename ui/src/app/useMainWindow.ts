// The main window's window management: its own frame per screen, the dashboard and widget
// windows, and the reactions to the tray, the widget and the other windows.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import {
  getCurrentWindow,
  invoke,
  isDesktopHost,
  listen,
  subscribeAll,
  type PlatformKind,
} from '../platform';
import { readWidgetPrefs, subscribeWidgetPrefs } from '../services/widget/widgetPrefs';
import { DashboardWindowController } from './windows/dashboardWindow';
import { MiniWindowController } from './windows/miniWindow';
import { mainWidgetChannel } from '../services/widget/widgetChannel';
import { makeCheckInNoteIntent, makeNoteIntent, type DashboardIntent } from './windows/dashboardIntent';
import { queueMainWindowMode, type MainWindowMode } from './windows/windowChrome';
import { chromeContext } from './windows/chromeContext';
import { journeyStageShown, subscribeJourneyStage } from '../services/window/journeyStage';
import { useTryMoment } from './tracking/useTryMoment';

export interface MainWindowState {
  gateResolved: boolean;
  screen: string;
  reconsentShowing: boolean;
  systemScreen: boolean;
}

export interface MainWindowActions {
  setScreen: (screen: string) => void;
  /** Signs out everywhere: the sign-in provider's sign-out. */
  signOutEverywhere: () => Promise<void>;
}

const UPKEEP_INTERVAL_MS = 1000;
const POPUP_SIZE_EVENT = 'popup:size-changed';
const POPUP_SIZE_KEY = 'zendaro:popup-size';
// Per page, not per mount: a remount of the router must not bring back a window the person closed.
let pageFramed = false;
// Counts the person's closes; a reveal begun before one is dropped.
let closes = 0;

function listenAll(pairs: Array<[string, (payload: unknown) => void]>): () => void {
  return subscribeAll(listen, pairs);
}

export function useMainWindow(platform: PlatformKind, state: MainWindowState, actions: MainWindowActions) {
  const host = isDesktopHost();
  const controllers = useMemo(() => {
    const pageUrl = () => window.location.href;
    return {
      dashboard: new DashboardWindowController({
        now: Date.now,
        chrome: () => chromeContext(platform),
        pageUrl,
        navigate: (url) => window.location.assign(url),
      }),
      mini: new MiniWindowController({ now: Date.now, pageUrl, liveness: mainWidgetChannel() }),
    };
  }, [platform]);
  const stateRef = useRef(state);
  stateRef.current = state;
  const actionsRef = useRef(actions);
  actionsRef.current = actions;

  // "Try it" may bring the widget back only where the tray's "Show widget" may.
  const rebuildForTry = useCallback(async () => {
    if (stateRef.current.screen !== 'tracking' || stateRef.current.reconsentShowing) return false;
    await controllers.mini.showFromTray();
    return true;
  }, [controllers]);
  useTryMoment({ enabled: host, rebuild: rebuildForTry });

  const openDashboardWindow = useCallback(
    (page: string, intent?: DashboardIntent) => controllers.dashboard.open(page, intent),
    [controllers],
  );

  // The popup's size preference may change in any window.
  const [popupSizeChanges, setPopupSizeChanges] = useState(0);
  useEffect(() => {
    if (!host) return;
    const bump = () => setPopupSizeChanges((n) => n + 1);
    const onStorage = (event: StorageEvent) => {
      if (event.key === POPUP_SIZE_KEY) bump();
    };
    window.addEventListener('storage', onStorage);
    const stop = listenAll([[POPUP_SIZE_EVENT, bump]]);
    return () => {
      window.removeEventListener('storage', onStorage);
      stop();
    };
  }, [host]);

  // The frame follows the screen mode once the start-up gate has resolved.
  const stageShown = useSyncExternalStore(subscribeJourneyStage, journeyStageShown);
  const journey = state.systemScreen && !state.reconsentShowing && stageShown;
  const mode: MainWindowMode = !state.systemScreen ? 'tracking-popup' : journey ? 'journey-screen' : 'system-screen';
  const sizeKey = mode === 'tracking-popup' ? popupSizeChanges : 0;
  useEffect(() => {
    if (!host || !state.gateResolved) return;
    const reveal = !pageFramed;
    pageFramed = true;
    const closesBefore = closes;
    void queueMainWindowMode(getCurrentWindow(), mode, chromeContext(platform), {
      reveal,
      stillWanted: () => closes === closesBefore,
    });
  }, [host, state.gateResolved, mode, platform, sizeKey]);

  useEffect(() => {
    if (!host) return;
    void controllers.dashboard.start();
    const widgetAllowed = () => stateRef.current.screen === 'tracking' && !stateRef.current.reconsentShowing;
    const stopEvents = listenAll([
      ['app:hidden', () => {
        closes += 1;
        if (widgetAllowed()) void controllers.mini.open();
      }],
      ['tray:show-widget', () => {
        if (widgetAllowed()) void controllers.mini.showFromTray();
      }],
      ['tray:open-dashboard', () => {
        if (!stateRef.current.reconsentShowing) void controllers.dashboard.open('dashboard');
      }],
      ['auth:request-signout', () => void signOutEverywhere()],
      ['widget:alive', () => controllers.mini.onAlive()],
      ['widget:cursor', (payload) => controllers.mini.onCursor(payload)],
      ['widget:moving', (payload) => controllers.mini.onMoving(payload)],
      ['widget:request', (payload) => void onWidgetRequest(payload)],
      ['tracking:show', () => actionsRef.current.setScreen('tracking')],
    ]);

    async function signOutEverywhere() {
      try {
        await actionsRef.current.signOutEverywhere();
      } catch (error) {
        console.error('[AUTH] signOut during cross-window logout failed:', error);
        return;
      }
      actionsRef.current.setScreen('authentication-0-0');
      try {
        const main = getCurrentWindow();
        await main.show();
        await main.setFocus();
        await controllers.dashboard.close();
        await controllers.mini.close();
      } catch (error) {
        console.warn('[AUTH] window teardown on logout failed:', error);
      }
    }

    async function onWidgetRequest(payload: unknown) {
      if (!payload || typeof payload !== 'object') return;
      const request = payload as { kind?: unknown; toggle?: unknown; page?: unknown };
      if (request.kind === 'open-popup') {
        try {
          const main = getCurrentWindow();
          if (request.toggle === true && (await main.isVisible()) && !(await main.isMinimized())) {
            await main.close();
          } else {
            await main.show();
            await main.unminimize();
            await main.setFocus();
            await invoke('repair_window_transparency');
          }
        } catch (error) {
          console.warn('[APP] Unable to open or put away the popup from the widget:', error);
        }
      } else if (request.kind === 'open-dashboard') {
        if (request.page === 'calendar/note') void controllers.dashboard.open('calendar', makeNoteIntent());
        else if (request.page === 'projects' || request.page === 'calendar') void controllers.dashboard.open(request.page);
      }
    }

    // A project check-in asks for a note in the workbook; taking the event tells it so.
    const onCheckInNote = (event: Event) => {
      const detail = (event as CustomEvent<Record<string, unknown>>).detail ?? {};
      if (typeof detail.checkinId !== 'string' || !detail.checkinId) return;
      event.preventDefault();
      const text = (value: unknown) => (typeof value === 'string' ? value : '');
      void controllers.dashboard.open(
        'workbook',
        makeCheckInNoteIntent(detail.checkinId, {
          notedAt: text(detail.notedAt),
          dateLocal: text(detail.dateLocal),
          projectId: text(detail.projectId),
          timeEntryId: text(detail.timeEntryId),
        }),
      );
    };
    window.addEventListener('candle:checkin-note-request', onCheckInNote);

    let prefs = readWidgetPrefs();
    const stopPrefs = subscribeWidgetPrefs((next) => {
      const previous = prefs;
      prefs = next;
      controllers.mini.onPrefsChanged(previous, next, () => getCurrentWindow().isVisible());
    });

    return () => {
      window.removeEventListener('candle:checkin-note-request', onCheckInNote);
      stopEvents();
      stopPrefs();
      controllers.dashboard.stop();
      controllers.mini.dispose();
    };
  }, [host, controllers]);

  // Widget upkeep while the tracking screen shows; any other screen closes the widget.
  const upkeepOn = host && state.gateResolved && state.screen === 'tracking' && !state.reconsentShowing;
  useEffect(() => {
    if (!host || !state.gateResolved) return;
    if (!upkeepOn) {
      void controllers.mini.close();
      return;
    }
    const pass = () => void controllers.mini.upkeep();
    const refresh = () => void controllers.mini.open();
    pass();
    const timer = window.setInterval(pass, UPKEEP_INTERVAL_MS);
    window.addEventListener('resize', pass);
    window.addEventListener('focus', refresh);
    window.addEventListener('blur', refresh);
    return () => {
      window.clearInterval(timer);
      window.removeEventListener('resize', pass);
      window.removeEventListener('focus', refresh);
      window.removeEventListener('blur', refresh);
    };
  }, [host, upkeepOn, state.gateResolved, controllers]);

  return {
    openDashboardWindow,
    openMiniWindow: () => controllers.mini.open(),
    showWidgetFromTray: () => controllers.mini.showFromTray(),
    closeMiniWindow: () => controllers.mini.close(),
  };
}
