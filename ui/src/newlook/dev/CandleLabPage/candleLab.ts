// The candle lab's rules: which offsets it tunes and how a typed value is kept.
import type { CandleGlobalTuning } from '../../../services/debug/candleTuning';

export const OFFSET_MIN = -600;
export const OFFSET_MAX = 600;
export const LAB_STAGES = Array.from({ length: 12 }, (_, n) => n + 1);
export const PREVIEW_WIDTH = 140;

export const OFFSET_CONTROLS: ReadonlyArray<{ key: keyof CandleGlobalTuning; label: string }> = [
  { key: 'combinedOffset', label: 'Combined Y' },
  { key: 'wickOffset', label: 'Wick container Y' },
  { key: 'flameOffset', label: 'Flame container Y' },
];

/** A typed or slid value kept within the bounds, or null when it is not a number. */
export function offsetValue(text: string): number | null {
  if (text.trim() === '') return null;
  const n = Number(text);
  if (!Number.isFinite(n)) return null;
  return Math.min(OFFSET_MAX, Math.max(OFFSET_MIN, n));
}
