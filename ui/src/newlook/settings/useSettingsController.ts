// State and saving of the Settings dialog. Switches and choices save at once; steppers and the
// work window save after a pause, and a pause still pending is written when the dialog goes away
// or the page is being hidden (a closing dashboard never unmounts its dialog).
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { detectPlatform, emit, type PlatformKind } from '../../platform';
import {
  anyCheckInSuppressed,
  hasCheckInChoice,
  readCheckInSuppressMap,
  resolveCheckInSettings,
  setCheckInChoice,
} from '../../services/checkIns/checkInSettings';
import { clampCheckInInterval, DEFAULT_CHECK_IN_INTERVAL_MIN } from '../../services/checkIns/checkInInterval';
import { readLocalSwitch, writeLocalSwitch } from '../../services/localSwitches';
import { relayShortcutPreference, useGlobalShortcutStatus } from '../../services/quickActions';
import { getThemePreference, onThemeChange, type ThemePreference } from '../../services/theme';
import { getAppVersion } from '../../services/updater';
import { POPUP_SIZE_EVENT } from '../../trackingPopup/usePopupWindow';
import { useUser, type UserProfile } from '../../services/user';
import {
  readWidgetPrefs,
  subscribeWidgetPrefs,
  updateWidgetPrefs,
  type WidgetPrefs,
} from '../../services/widget/widgetPrefs';
import { chooseTheme } from '../shell/TopBar';
import { countDevClick, idleReturnModeOf, idleReturnPatch, shortcutKeys, type DevClickState, type IdleReturnMode } from './rules/smallRules';
import { breakIntervalToStore, idleThresholdToStore } from './rules/stepper';
import {
  applyWindow,
  defaultWorkSchedule,
  enabledDayCount,
  scheduleOf,
  goalsFor,
  spanHours,
  toggleDay,
  workWindowOf,
  type WorkSchedule,
  type WorkWindow,
} from './rules/workWindow';
import type { SettingsTabId } from './rules/tabAddress';
import { readToggles, toggleField, type ToggleKey, type Toggles } from './toggleFields';
import { useLocalToggles } from './useLocalToggles';
import { createVoiceBridge } from '../../services/voice';
import { findFocusTemplate } from '../../services/tracking/focus/focusPresets';

export const SAVE_DEBOUNCE_MS = 450;
export const SAVED_SHOWN_MS = 2000;
export const ERROR_SHOWN_MS = 5000;
export const DEV_MESSAGE_MS = 6000;
export const DEV_TOOLS_KEY = 'candle:devTools';
export const NO_PROFILE_WARNING = '[SETTINGS] No active canonical profile loaded; settings write skipped.';
export const PERSIST_FAILED_TEXT = '[SETTINGS] Failed to persist settings:';
export const SHORTCUT_TAIL = ' starts or stops tracking from anywhere.';

export type SaveState = 'idle' | 'saved' | 'error';
export type DebounceKey = 'idle-threshold' | 'break-interval' | 'check-in-interval' | 'work-window';
export type DateFormat = 'MM/DD/YYYY' | 'DD/MM/YYYY' | 'YYYY-MM-DD';
export type TimeFormat = '12h' | '24h';
export type FirstDay = 'Mon' | 'Sun';
export type PopupSize = 's' | 'm' | 'l';

/** What the dashboard's tracking context lends the dialog; absent until that context is published. */
export interface SettingsTracking {
  setDailyGoalHours?: (hours: number) => void;
  setIdleThreshold?: (seconds: number) => void;
  setActiveTemplateId?: (id: string) => void;
  refreshProjects?: () => Promise<unknown> | void;
  stopTracking?: () => Promise<unknown> | void;
  activeTemplateId?: string | null;
  isTracking?: boolean;
  projectIds?: readonly string[];
  /** The technique the window shows for the session (name, and its "50 / 10" label). */
  liveTechnique?: { name: string; label: string };
}

export const PLATFORM_NAMES: Record<PlatformKind, string> = {
  macos: 'macOS',
  linux: 'Linux',
  windows: 'Windows',
  unknown: 'Windows',
};

type Profile = UserProfile & Record<string, unknown>;

const DATE_FORMATS: readonly DateFormat[] = ['MM/DD/YYYY', 'DD/MM/YYYY', 'YYYY-MM-DD'];

function numberOr(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

function stringOr(value: unknown, fallback: string): string {
  return typeof value === 'string' && value !== '' ? value : fallback;
}


function readStorage(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function useSettingsController(tab: SettingsTabId, tracking: SettingsTracking | null = null) {
  const { currentUser, loading, updateUserData } = useUser();
  const profile = currentUser as Profile | null;
  const platform = useMemo(() => detectPlatform(), []);
  const platformName = PLATFORM_NAMES[platform];

  const trackingRef = useRef(tracking);
  trackingRef.current = tracking;
  const profileRef = useRef(profile);
  profileRef.current = profile;
  const loadingRef = useRef(loading);
  loadingRef.current = loading;

  // --- saving -------------------------------------------------------------------------------
  const [saveState, setSaveState] = useState<SaveState>('idle');
  const saveTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const mounted = useRef(true);
  const showResult = useCallback((state: 'saved' | 'error') => {
    if (!mounted.current) return;
    setSaveState(state);
    if (saveTimer.current) clearTimeout(saveTimer.current);
    saveTimer.current = setTimeout(() => {
      saveTimer.current = null;
      if (mounted.current) setSaveState('idle');
    }, state === 'saved' ? SAVED_SHOWN_MS : ERROR_SHOWN_MS);
  }, []);

  const persistSettings = useCallback(
    async (patch: Record<string, unknown>): Promise<boolean> => {
      const current = profileRef.current;
      if (!current?.id) {
        if (!loadingRef.current) console.warn(NO_PROFILE_WARNING);
        return false;
      }
      try {
        await updateUserData(current.id, patch);
        showResult('saved');
        return true;
      } catch (error) {
        console.error(PERSIST_FAILED_TEXT, error);
        showResult('error');
        return false;
      }
    },
    [updateUserData, showResult],
  );

  // --- debounced writes ---------------------------------------------------------------------
  const pending = useRef(new Map<DebounceKey, { timer: ReturnType<typeof setTimeout>; run: () => void }>());
  const debounce = useCallback((key: DebounceKey, run: () => void) => {
    const waiting = pending.current.get(key);
    if (waiting) clearTimeout(waiting.timer);
    const timer = setTimeout(() => {
      pending.current.delete(key);
      run();
    }, SAVE_DEBOUNCE_MS);
    pending.current.set(key, { timer, run });
  }, []);
  const flushPending = useCallback(() => {
    const waiting = [...pending.current.values()];
    pending.current.clear();
    for (const { timer, run } of waiting) {
      clearTimeout(timer);
      run();
    }
  }, []);

  useEffect(() => {
    mounted.current = true;
    window.addEventListener('pagehide', flushPending);
    return () => {
      window.removeEventListener('pagehide', flushPending);
      flushPending();
      mounted.current = false;
      if (saveTimer.current) clearTimeout(saveTimer.current);
    };
  }, [flushPending]);

  // --- state read from the profile ----------------------------------------------------------
  const [toggles, setToggles] = useState<Toggles>(() => readToggles(null));
  const [firstDayOfWeek, setFirstDay] = useState<FirstDay>('Mon');
  const [dateFormat, setDateFormatState] = useState<DateFormat>('MM/DD/YYYY');
  const [timeFormat, setTimeFormatState] = useState<TimeFormat>('12h');
  const [dailyGoal, setDailyGoal] = useState(8);
  const [storedGoals, setStoredGoals] = useState({ weekly: 40, monthly: 160 });
  const [idleThreshold, setIdleThresholdState] = useState(120);
  const [breakInterval, setBreakIntervalState] = useState(50);
  const [schedule, setSchedule] = useState<WorkSchedule>(defaultWorkSchedule);
  const [quietStart, setQuietStart] = useState('22:00');
  const [quietEnd, setQuietEnd] = useState('07:00');
  const [idleReturnMode, setIdleReturnModeState] = useState<IdleReturnMode>('keep');
  const [checkInInterval, setCheckInIntervalState] = useState(DEFAULT_CHECK_IN_INTERVAL_MIN);
  const [loadedId, setLoadedId] = useState<string | null>(null);

  const profileId = profile?.id ?? null;
  useEffect(() => {
    const current = profileRef.current;
    if (!current?.id || current.id === loadedId) return;
    setLoadedId(current.id);
    setToggles(readToggles(current));
    setFirstDay(/^sun/i.test(stringOr(current.first_day_of_week, '')) ? 'Sun' : 'Mon');
    const storedDate = current.date_format;
    setDateFormatState(DATE_FORMATS.includes(storedDate as DateFormat) ? (storedDate as DateFormat) : 'MM/DD/YYYY');
    setTimeFormatState(current.time_format === '24h' ? '24h' : '12h');
    const daily = numberOr(current.daily_goal_hours, 8);
    setDailyGoal(daily);
    setStoredGoals({ weekly: numberOr(current.weekly_goal_hours, 40), monthly: numberOr(current.monthly_goal_hours, 160) });
    const threshold = numberOr(current.idle_threshold_minutes, 120);
    setIdleThresholdState(threshold);
    setBreakIntervalState(numberOr(current.break_interval_minutes, 50));
    setSchedule(scheduleOf(current.work_schedule));
    setQuietStart(stringOr(current.dnd_start, '22:00'));
    setQuietEnd(stringOr(current.dnd_end, '07:00'));
    setIdleReturnModeState(idleReturnModeOf(current as Record<string, unknown>));
    setCheckInIntervalState(clampCheckInInterval(current.project_check_in_interval_minutes));
  }, [profileId, loadedId]);

  // Once per loaded profile the context hears its goal, threshold and template; the context may
  // be lent a moment after the profile loaded, so this waits for both.
  const lent = tracking !== null;
  const toldFor = useRef<string | null>(null);
  useEffect(() => {
    const current = profileRef.current;
    const context = trackingRef.current;
    if (!lent || !context || !loadedId || current?.id !== loadedId || toldFor.current === loadedId) return;
    toldFor.current = loadedId;
    context.setDailyGoalHours?.(numberOr(current.daily_goal_hours, 8));
    context.setIdleThreshold?.(numberOr(current.idle_threshold_minutes, 120));
    if (typeof current.default_template_id === 'string' && current.default_template_id) {
      context.setActiveTemplateId?.(current.default_template_id);
    }
  }, [lent, loadedId]);

  useEffect(() => {
    if (tab !== 'tracking' || !lent) return;
    try {
      Promise.resolve(trackingRef.current?.refreshProjects?.()).catch(() => undefined);
    } catch {
      // A failed refresh keeps the projects shown.
    }
  }, [tab, lent]);

  // --- switches ------------------------------------------------------------------------------
  const setToggle = useCallback(
    (key: ToggleKey, value: boolean) => {
      setToggles((current) => ({ ...current, [key]: value }));
      void persistSettings({ [toggleField(key)]: value });
    },
    [persistSettings],
  );
  const togglesRef = useRef(toggles);
  togglesRef.current = toggles;
  const flip = useCallback((key: ToggleKey) => setToggle(key, !togglesRef.current[key]), [setToggle]);

  // --- dates & times -------------------------------------------------------------------------
  const setFirstDayOfWeek = useCallback(
    (value: FirstDay) => {
      setFirstDay(value);
      void persistSettings({ first_day_of_week: value });
    },
    [persistSettings],
  );
  const setTimeFormat = useCallback(
    (value: TimeFormat) => {
      setTimeFormatState(value);
      void persistSettings({ time_format: value });
    },
    [persistSettings],
  );
  const setDateFormat = useCallback(
    (value: DateFormat) => {
      setDateFormatState(value);
      void persistSettings({ date_format: value });
    },
    [persistSettings],
  );

  // --- idle & away ---------------------------------------------------------------------------
  const setIdleThreshold = useCallback(
    (value: number) => {
      const seconds = idleThresholdToStore(value);
      setIdleThresholdState(seconds);
      debounce('idle-threshold', () => {
        trackingRef.current?.setIdleThreshold?.(seconds);
        void persistSettings({ idle_threshold_minutes: seconds });
      });
    },
    [debounce, persistSettings],
  );
  const setBreakInterval = useCallback(
    (value: number) => {
      const minutes = breakIntervalToStore(value);
      setBreakIntervalState(minutes);
      debounce('break-interval', () => void persistSettings({ break_interval_minutes: minutes }));
    },
    [debounce, persistSettings],
  );
  const setIdleReturnMode = useCallback(
    (mode: IdleReturnMode) => {
      setIdleReturnModeState(mode);
      void persistSettings(idleReturnPatch(mode));
    },
    [persistSettings],
  );

  // --- work window and goals -----------------------------------------------------------------
  const workWindow = useMemo(() => workWindowOf(schedule), [schedule]);
  const span = spanHours(workWindow);
  const enabledDays = enabledDayCount(schedule);
  const goals = goalsFor(dailyGoal, enabledDays);

  const setWorkWindow = useCallback(
    (next: WorkWindow) => {
      setSchedule((current) => {
        const updated = applyWindow(current, next);
        const hours = spanHours(next);
        setDailyGoal(hours);
        debounce('work-window', () => {
          trackingRef.current?.setDailyGoalHours?.(hours);
          void persistSettings({ work_schedule: updated, daily_goal_hours: hours });
        });
        return updated;
      });
    },
    [debounce, persistSettings],
  );
  const toggleWorkDay = useCallback(
    (day: string) => {
      setSchedule((current) => {
        const updated = toggleDay(current, day, workWindowOf(current));
        void persistSettings({ work_schedule: updated });
        return updated;
      });
    },
    [persistSettings],
  );

  useEffect(() => {
    if (!loadedId) return;
    if (goals.weekly === storedGoals.weekly && goals.monthly === storedGoals.monthly) return;
    setStoredGoals({ weekly: goals.weekly, monthly: goals.monthly });
    void persistSettings({ weekly_goal_hours: goals.weekly, monthly_goal_hours: goals.monthly });
  }, [loadedId, goals.weekly, goals.monthly, storedGoals, persistSettings]);

  // --- quiet hours ---------------------------------------------------------------------------
  const setQuietHoursStart = useCallback(
    (value: string) => {
      setQuietStart(value);
      void persistSettings({ dnd_start: value });
    },
    [persistSettings],
  );
  const setQuietHoursEnd = useCallback(
    (value: string) => {
      setQuietEnd(value);
      void persistSettings({ dnd_end: value });
    },
    [persistSettings],
  );

  // --- check-ins -----------------------------------------------------------------------------
  // Bumped when this dialog records a choice, so the device's mirror is read again.
  const [choiceVersion, setChoiceVersion] = useState(0);
  const checkInResolution = useMemo(() => {
    if (!profile) return null;
    return resolveCheckInSettings(profile as Record<string, unknown>, {
      legacyOptOut: anyCheckInSuppressed(readCheckInSuppressMap(), tracking?.projectIds),
      choiceMirror: hasCheckInChoice(profile.id),
      defaultOn: true,
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [profile, tracking?.projectIds, choiceVersion]);
  const checkInOnByDefault = !toggles.projectCheckIns && checkInResolution?.source === 'default-on' && checkInResolution.enabled;
  const checkInOn = toggles.projectCheckIns || checkInOnByDefault;
  const toggleCheckIns = useCallback(() => {
    const id = profileRef.current?.id;
    if (checkInOnByDefault) {
      if (id) setCheckInChoice(id, false);
      setChoiceVersion((v) => v + 1);
      setToggle('projectCheckIns', false);
      return;
    }
    const next = !togglesRef.current.projectCheckIns;
    if (id) setCheckInChoice(id, next);
    setChoiceVersion((v) => v + 1);
    setToggle('projectCheckIns', next);
  }, [checkInOnByDefault, setToggle]);
  const setCheckInInterval = useCallback(
    (value: number) => {
      const minutes = clampCheckInInterval(value);
      // A new interval stamps the choice: check-ins on by default stay on as an explicit choice.
      if (checkInOnByDefault) {
        const id = profileRef.current?.id;
        if (id) setCheckInChoice(id, true);
        setChoiceVersion((v) => v + 1);
        setToggle('projectCheckIns', true);
      }
      setCheckInIntervalState(minutes);
      debounce('check-in-interval', () => void persistSettings({ project_check_in_interval_minutes: minutes }));
    },
    [checkInOnByDefault, debounce, persistSettings, setToggle],
  );

  // --- this device ---------------------------------------------------------------------------
  const local = useLocalToggles();
  const [popupSize, setPopupSizeState] = useState<PopupSize>(() => {
    const stored = readLocalSwitch('popup-size');
    return stored === 's' || stored === 'l' ? stored : 'm';
  });
  const setPopupSize = useCallback((size: PopupSize) => {
    setPopupSizeState(size);
    writeLocalSwitch('popup-size', size);
    // Main resizes its popup and the popup zooms on this; there is no window to tell in a browser.
    void emit(POPUP_SIZE_EVENT, { size }).catch(() => undefined);
  }, []);

  const [themePreference, setThemePreferenceState] = useState<ThemePreference>(getThemePreference);
  useEffect(() => onThemeChange((preference) => setThemePreferenceState(preference)), []);
  const chooseThemePreference = useCallback(
    (preference: ThemePreference) => {
      setThemePreferenceState(preference);
      chooseTheme(preference as 'light' | 'dark', async () => persistSettings({ theme: preference }));
    },
    [persistSettings],
  );

  const [widgetPrefs, setWidgetPrefs] = useState<WidgetPrefs>(readWidgetPrefs);
  useEffect(() => subscribeWidgetPrefs(setWidgetPrefs), []);
  const updateWidget = useCallback((partial: Partial<WidgetPrefs>) => setWidgetPrefs(updateWidgetPrefs(partial)), []);

  // Linux has no voice-activity probe yet: unsupported until the native side says otherwise.
  const voice = {
    supported: false,
    on: local.toggles['count-voice-as-activity'],
    toggle: () => local.toggleLocalSetting('count-voice-as-activity', (on) => void createVoiceBridge().setAndConfirm(on)),
  };

  const shortcutStatus = useGlobalShortcutStatus();
  const shortcut = {
    on: local.toggles['global-shortcut-enabled'],
    toggle: () => local.toggleLocalSetting('global-shortcut-enabled', (on) => void relayShortcutPreference(on)),
    keys: shortcutKeys(shortcutStatus.hint, platform),
    hint: SHORTCUT_TAIL,
    errorText: shortcutStatus.errorText,
  };

  // --- version and developer switch ----------------------------------------------------------
  const [version, setVersion] = useState('');
  useEffect(() => {
    let live = true;
    void getAppVersion().then((value) => {
      if (live) setVersion(value);
    });
    return () => {
      live = false;
    };
  }, []);
  const devClicks = useRef<DevClickState>({ count: 0, at: 0 });
  const [devMessage, setDevMessage] = useState<string | null>(null);
  const devTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (devTimer.current) clearTimeout(devTimer.current);
  }, []);
  const versionClick = useCallback(() => {
    const counted = countDevClick(devClicks.current, Date.now());
    devClicks.current = counted.state;
    if (!counted.flip) return;
    let message: string;
    try {
      if (readStorage(DEV_TOOLS_KEY) === '1') {
        window.localStorage.removeItem(DEV_TOOLS_KEY);
        message = 'Dev tools hidden. Reopen the dashboard.';
      } else {
        window.localStorage.setItem(DEV_TOOLS_KEY, '1');
        message = 'Dev tools on. Reopen the dashboard.';
      }
    } catch {
      return;
    }
    setDevMessage(message);
    if (devTimer.current) clearTimeout(devTimer.current);
    devTimer.current = setTimeout(() => {
      devTimer.current = null;
      setDevMessage(null);
    }, DEV_MESSAGE_MS);
  }, []);

  const stopTracking = useCallback(async () => {
    await trackingRef.current?.stopTracking?.();
  }, []);

  // --- focus technique (read-only here: it is picked on the popup) ---------------------------
  const storedTemplate = typeof profile?.default_template_id === 'string' ? profile.default_template_id : null;
  const techniqueName =
    findFocusTemplate(tracking?.activeTemplateId)?.name ?? findFocusTemplate(storedTemplate)?.name ?? tracking?.liveTechnique?.name;
  const techniqueLabel = tracking?.liveTechnique?.label ?? 'Freeform';

  return {
    platform,
    platformName,
    stopTracking,
    isTracking: tracking?.isTracking === true,
    techniqueName,
    techniqueLabel,
    profile,
    profileLoaded: loadedId !== null,
    saveState,
    persistSettings,
    flushPending,
    toggles,
    setToggle,
    flip,
    checkIns: { on: checkInOn, interval: checkInInterval, toggle: toggleCheckIns, setInterval: setCheckInInterval },
    localToggles: local.toggles,
    toggleLocalSetting: local.toggleLocalSetting,
    shortcut,
    voice,
    firstDayOfWeek,
    setFirstDayOfWeek,
    dateFormat,
    setDateFormat,
    timeFormat,
    setTimeFormat,
    idleThreshold,
    setIdleThreshold,
    breakInterval,
    setBreakInterval,
    idleReturnMode,
    setIdleReturnMode,
    schedule,
    enabledDays,
    workWindow,
    span,
    setWorkWindow,
    toggleWorkDay,
    goals,
    quietHours: { start: quietStart, end: quietEnd, setStart: setQuietHoursStart, setEnd: setQuietHoursEnd },
    theme: { preference: themePreference, choose: chooseThemePreference },
    popupSize,
    setPopupSize,
    widget: { prefs: widgetPrefs, update: updateWidget },
    version,
    devMessage,
    versionClick,
  };
}

export type SettingsController = ReturnType<typeof useSettingsController>;
