// Where the wick and the flame sit over the wax, for a candle drawn S px wide.
import { CANDLE_CANVAS, FIRE_BOX, STICK_BOX, candleStage } from './stages';

export interface CandleTuning {
  combined: number;
  wick: number;
  flame: number;
}

export const DEFAULT_TUNING: CandleTuning = { combined: -315, wick: 53, flame: 200 };

export interface PlacedBox {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface CandlePlacement {
  width: number;
  height: number;
  scale: number;
  wick: PlacedBox;
  flame: PlacedBox;
}

const WICK_SHARE = 0.06;
const FLAME_SHARE = 0.2;
// The wick enters the wax this far below the picture's top; the flame's foot overlaps the wick.
const WICK_BELOW_TOP = 80;
const FLAME_OVERLAP = 22;

const finiteOr = (value: number, fallback: number) => (Number.isFinite(value) ? value : fallback);

export function candlePlacement(size: number, stage: number, tuning: CandleTuning = DEFAULT_TUNING): CandlePlacement {
  const width = size > 0 && Number.isFinite(size) ? size : 52;
  const k = width / CANDLE_CANVAS.width;
  const wickWidth = WICK_SHARE * width;
  const wickHeight = (wickWidth * STICK_BOX.height) / STICK_BOX.width;
  const flameWidth = FLAME_SHARE * width;
  const flameHeight = (flameWidth * FIRE_BOX.height) / FIRE_BOX.width;
  const wickTop = candleStage(stage).imageY + WICK_BELOW_TOP;
  const flameTop = wickTop - flameHeight / k + FLAME_OVERLAP;
  const combined = finiteOr(tuning.combined, DEFAULT_TUNING.combined);
  return {
    width,
    height: Math.round(CANDLE_CANVAS.height * k),
    scale: k,
    wick: {
      left: (width - wickWidth) / 2,
      top: (wickTop + combined + finiteOr(tuning.wick, DEFAULT_TUNING.wick)) * k,
      width: wickWidth,
      height: wickHeight,
    },
    flame: {
      left: (width - flameWidth) / 2,
      top: (flameTop + combined + finiteOr(tuning.flame, DEFAULT_TUNING.flame)) * k,
      width: flameWidth,
      height: flameHeight,
    },
  };
}
