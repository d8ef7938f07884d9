export { CandleArt, candleArtUrl, type CandleArtProps } from './CandleArt';
export { BurnedCandle, type BurnedCandleProps } from './BurnedCandle';
export { candlePlacement, DEFAULT_TUNING, type CandlePlacement, type CandleTuning } from './placement';
export {
  CANDLE_CANVAS,
  CANDLE_STAGE_COUNT,
  WIDGET_MAX_STAGE,
  candleLit,
  candleStage,
  candleStages,
  clampStage,
  stageForTotal,
  widgetStage,
  type CandleStage,
} from './stages';
export { useCandleTuning } from './useCandleTuning';
