// The candle's global wick and flame offsets, kept per device and in the profile.

export interface CandleGlobalTuning {
  combinedOffset: number;
  wickOffset: number;
  flameOffset: number;
}

export const DEFAULT_CANDLE_TUNING: CandleGlobalTuning = { combinedOffset: -315, wickOffset: 53, flameOffset: 200 };
export const TUNING_VERSION_KEY = 'candle:tuning:version';
export const TUNING_VERSION = '2026-02-01';
export const TUNING_GLOBAL_KEY = 'candle:tuning:global';
export const TUNING_PER_STAGE_KEY = 'candle:tuning';

/** Reads a stored set: a missing field takes its default, a non-number becomes 0, three zeros mean unset. */
export function parseTuning(raw: string | null): CandleGlobalTuning {
  if (!raw) return { ...DEFAULT_CANDLE_TUNING };
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    return { ...DEFAULT_CANDLE_TUNING };
  }
  if (!parsed || typeof parsed !== 'object') return { ...DEFAULT_CANDLE_TUNING };
  const record = parsed as Record<string, unknown>;
  const field = (key: keyof CandleGlobalTuning) => {
    if (!(key in record)) return DEFAULT_CANDLE_TUNING[key];
    const value = record[key];
    return typeof value === 'number' && Number.isFinite(value) ? value : 0;
  };
  const tuning = { combinedOffset: field('combinedOffset'), wickOffset: field('wickOffset'), flameOffset: field('flameOffset') };
  if (tuning.combinedOffset === 0 && tuning.wickOffset === 0 && tuning.flameOffset === 0) return { ...DEFAULT_CANDLE_TUNING };
  return tuning;
}

/** The offsets at start: a stored version other than the current one discards both tuning keys. */
export function loadTuning(storage: Storage | null): CandleGlobalTuning {
  try {
    if (!storage) return { ...DEFAULT_CANDLE_TUNING };
    if (storage.getItem(TUNING_VERSION_KEY) !== TUNING_VERSION) {
      storage.setItem(TUNING_VERSION_KEY, TUNING_VERSION);
      storage.removeItem(TUNING_PER_STAGE_KEY);
      storage.removeItem(TUNING_GLOBAL_KEY);
      return { ...DEFAULT_CANDLE_TUNING };
    }
    return parseTuning(storage.getItem(TUNING_GLOBAL_KEY));
  } catch {
    return { ...DEFAULT_CANDLE_TUNING };
  }
}

export function storeTuning(storage: Storage | null, tuning: CandleGlobalTuning): void {
  try {
    if (!storage) return;
    const text = JSON.stringify(tuning);
    if (storage.getItem(TUNING_GLOBAL_KEY) === text) return;
    storage.setItem(TUNING_GLOBAL_KEY, text);
    storage.setItem(TUNING_VERSION_KEY, TUNING_VERSION);
  } catch {
    // Without storage the offsets live for this window only.
  }
}
