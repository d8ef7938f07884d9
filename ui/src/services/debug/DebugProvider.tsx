// The per-window developer controls of the tracking engine (timer speed, candle stage override,
// a requested screen, the developer panels' flags), the candle offsets, and the slot through which
// the popup's focus session publishes its summary to the rest of the window.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { DEFAULT_CANDLE_TUNING, loadTuning, parseTuning, storeTuning, TUNING_GLOBAL_KEY, type CandleGlobalTuning } from './candleTuning';

export interface FocusSessionInfo {
  sessionSeconds: number;
  totalSeconds: number;
  templateId: string;
  workDurationSeconds: number;
  breakDurationSeconds: number | null;
  focusElapsedSeconds: number;
  breakElapsedSeconds: number;
  blockCountdownSeconds: number;
  progress: number;
  templateName: string;
  templateColor: string;
  sessionState: string;
  isActive: boolean;
}

// The figures of a running session that move every second: a change of only these re-renders
// nothing, since the popup pushes the info after every tick and each push re-rendered the whole
// tracking tree a second time.
const PER_SECOND: ReadonlySet<string> = new Set(['sessionSeconds', 'totalSeconds', 'focusElapsedSeconds', 'breakElapsedSeconds', 'blockCountdownSeconds', 'progress']);

export function sameSessionStep(a: FocusSessionInfo | null, b: FocusSessionInfo | null): boolean {
  if (a === b) return true;
  if (!a || !b) return false;
  const left = a as unknown as Record<string, unknown>;
  const right = b as unknown as Record<string, unknown>;
  for (const key of new Set([...Object.keys(left), ...Object.keys(right)])) {
    if (!PER_SECOND.has(key) && left[key] !== right[key]) return false;
  }
  return true;
}

export type StageOffsets = Record<string, Record<string, { wick?: number; flame?: number; combined?: number }>>;

export interface DebugControls {
  timerSpeed: number;
  setTimerSpeed(speed: number): void;
  /** Follows a step of the focus session (state, template, plan); its per-second figures may lag. */
  sessionInfo: FocusSessionInfo | null;
  updateSessionInfo(info: FocusSessionInfo | null): void;
  /** The last info given, its per-second figures included. */
  readSessionInfo(): FocusSessionInfo | null;
  candleStageOverride: number | null;
  setCandleStageOverride(stage: number | null): void;
  requestedScreen: string | null;
  setRequestedScreen(screen: string | null): void;
  panelOpen: boolean;
  setPanelOpen(open: boolean): void;
  trackingDebuggerOpen: boolean;
  setTrackingDebuggerOpen(open: boolean): void;
  candleGlobalTuning: CandleGlobalTuning;
  setCandleGlobalTuning(tuning: Partial<CandleGlobalTuning>): void;
  resetCandleGlobalTuning(): void;
  stageOffsets: StageOffsets;
  setStageOffsets(offsets: StageOffsets): void;
  resetStageOffsets(): void;
}

export interface CandleOffsetsProfile {
  candle_global_combined_offset?: number | null;
  candle_global_wick_offset?: number | null;
  candle_global_flame_offset?: number | null;
}

const PROFILE_WRITE_DELAY_MS = 250;

const DebugContext = createContext<DebugControls | null>(null);

function windowStorage(): Storage | null {
  try {
    return typeof window !== 'undefined' ? window.localStorage : null;
  } catch {
    return null;
  }
}

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

export function DebugProvider({
  children,
  profile = null,
  updateProfile,
}: {
  children: ReactNode;
  /** The current profile, for its stored candle offsets. */
  profile?: CandleOffsetsProfile | null;
  /** Writes changed offsets back to the profile. */
  updateProfile?: (changes: Required<CandleOffsetsProfile>) => Promise<unknown>;
}) {
  const [timerSpeed, setSpeed] = useState(1);
  const [sessionInfo, setSessionInfo] = useState<FocusSessionInfo | null>(null);
  const lastSessionInfo = useRef<FocusSessionInfo | null>(null);
  const updateSessionInfo = useCallback((info: FocusSessionInfo | null) => {
    lastSessionInfo.current = info;
    setSessionInfo((shown) => (sameSessionStep(shown, info) ? shown : info));
  }, []);
  const readSessionInfo = useCallback(() => lastSessionInfo.current, []);
  const [candleStageOverride, setCandleStageOverride] = useState<number | null>(null);
  const [requestedScreen, setRequestedScreen] = useState<string | null>(null);
  const [panelOpen, setPanelOpen] = useState(false);
  const [trackingDebuggerOpen, setTrackingDebuggerOpen] = useState(false);
  const [candleGlobalTuning, setTuningState] = useState<CandleGlobalTuning>(() => loadTuning(windowStorage()));
  const [stageOffsets, setStageOffsets] = useState<StageOffsets>({});
  const profileApplied = useRef(false);
  // The offsets this window starts with are only read: writing them into a fresh profile would
  // broadcast a profile change to every window at each start. Any later change is cached on this
  // device; only a change made here (the lab's setters) goes to the profile.
  const changed = useRef(false);
  const changedHere = useRef(false);
  const setTuning = useCallback((next: CandleGlobalTuning | ((current: CandleGlobalTuning) => CandleGlobalTuning)) => {
    changed.current = true;
    setTuningState(next);
  }, []);

  const setTimerSpeed = useCallback((speed: number) => setSpeed(finite(speed) && speed > 0 ? speed : 1), []);

  // The profile's offsets win once per window, when it first appears with all three set.
  useEffect(() => {
    if (profileApplied.current || !profile) return;
    const { candle_global_combined_offset: c, candle_global_wick_offset: w, candle_global_flame_offset: f } = profile;
    if (!finite(c) || !finite(w) || !finite(f)) return;
    profileApplied.current = true;
    setTuning({ combinedOffset: c, wickOffset: w, flameOffset: f });
  }, [profile, setTuning]);

  useEffect(() => {
    if (changed.current) storeTuning(windowStorage(), candleGlobalTuning);
    if (!changedHere.current || !updateProfile || !profile) return;
    const same =
      profile.candle_global_combined_offset === candleGlobalTuning.combinedOffset &&
      profile.candle_global_wick_offset === candleGlobalTuning.wickOffset &&
      profile.candle_global_flame_offset === candleGlobalTuning.flameOffset;
    if (same) {
      // Nothing left to write: a later change from another window must not be written over.
      changedHere.current = false;
      return;
    }
    const timer = setTimeout(() => {
      changedHere.current = false;
      updateProfile({
        candle_global_combined_offset: Math.round(candleGlobalTuning.combinedOffset),
        candle_global_wick_offset: Math.round(candleGlobalTuning.wickOffset),
        candle_global_flame_offset: Math.round(candleGlobalTuning.flameOffset),
      }).catch(() => undefined);
    }, PROFILE_WRITE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [candleGlobalTuning, profile, updateProfile]);

  // Another window changed the offsets.
  useEffect(() => {
    const onStorage = (event: StorageEvent) => {
      if (event.key !== TUNING_GLOBAL_KEY) return;
      setTuning(event.newValue === null ? { ...DEFAULT_CANDLE_TUNING } : parseTuning(event.newValue));
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, [setTuning]);

  const value = useMemo<DebugControls>(
    () => ({
      timerSpeed,
      setTimerSpeed,
      sessionInfo,
      updateSessionInfo,
      readSessionInfo,
      candleStageOverride,
      setCandleStageOverride,
      requestedScreen,
      setRequestedScreen,
      panelOpen,
      setPanelOpen,
      trackingDebuggerOpen,
      setTrackingDebuggerOpen,
      candleGlobalTuning,
      setCandleGlobalTuning: (tuning) => {
        changedHere.current = true;
        setTuning((current) => ({ ...current, ...tuning }));
      },
      resetCandleGlobalTuning: () => {
        changedHere.current = true;
        setTuning({ ...DEFAULT_CANDLE_TUNING });
      },
      stageOffsets,
      setStageOffsets,
      resetStageOffsets: () => setStageOffsets({}),
    }),
    [timerSpeed, setTimerSpeed, sessionInfo, updateSessionInfo, readSessionInfo, candleStageOverride, requestedScreen, panelOpen, trackingDebuggerOpen, candleGlobalTuning, setTuning, stageOffsets],
  );

  return <DebugContext.Provider value={value}>{children}</DebugContext.Provider>;
}

const DETACHED: DebugControls = {
  timerSpeed: 1,
  setTimerSpeed: () => undefined,
  sessionInfo: null,
  updateSessionInfo: () => undefined,
  readSessionInfo: () => null,
  candleStageOverride: null,
  setCandleStageOverride: () => undefined,
  requestedScreen: null,
  setRequestedScreen: () => undefined,
  panelOpen: false,
  setPanelOpen: () => undefined,
  trackingDebuggerOpen: false,
  setTrackingDebuggerOpen: () => undefined,
  candleGlobalTuning: DEFAULT_CANDLE_TUNING,
  setCandleGlobalTuning: () => undefined,
  resetCandleGlobalTuning: () => undefined,
  stageOffsets: {},
  setStageOffsets: () => undefined,
  resetStageOffsets: () => undefined,
};

/** The window's debug controls; outside a provider, the defaults, so the tracking core runs without one. */
export function useDebugControls(): DebugControls {
  return useContext(DebugContext) ?? DETACHED;
}
