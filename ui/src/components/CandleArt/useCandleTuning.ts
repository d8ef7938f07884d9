import { useMemo } from 'react';
import { useDebugControls } from '../../services/debug/DebugProvider';
import type { CandleTuning } from './placement';

/** The window's global offsets, as the candle lab last set them. */
export function useCandleTuning(): CandleTuning {
  const { combinedOffset, wickOffset, flameOffset } = useDebugControls().candleGlobalTuning;
  return useMemo(() => ({ combined: combinedOffset, wick: wickOffset, flame: flameOffset }), [combinedOffset, wickOffset, flameOffset]);
}
