// The candle's twelve stages on the art's canvas, and how tracked time picks one.

export const CANDLE_CANVAS = { width: 863, height: 966 } as const;
export const CANDLE_STAGE_COUNT = 12;
/** The widget's candle stops here; the later stubs are drawn only by the candle lab. */
export const WIDGET_MAX_STAGE = 9;
export const WIDGET_FALLBACK_GOAL_HOURS = 8;
export const STICK_BOX = { width: 48.62, height: 248.32 } as const;
export const FIRE_BOX = { width: 233.64, height: 354.64 } as const;

export interface CandleStage {
  stage: number;
  /** Left edge of the wax picture; fixed by the art files, not used for placement. */
  x: number;
  imageY: number;
  imageWidth: number;
  imageHeight: number;
}

const row = (stage: number, x: number, imageY: number, imageWidth: number, imageHeight: number): CandleStage => ({ stage, x, imageY, imageWidth, imageHeight });

export const candleStages: readonly CandleStage[] = [
  row(1, 154, 0, 556, 966),
  row(2, 134, 41, 596, 925),
  row(3, 104, 148, 711, 818),
  row(4, 71, 220, 778, 746),
  row(5, 100, 277, 745, 689),
  row(6, 56, 317, 789, 649),
  row(7, 78, 383, 763, 583),
  row(8, 52, 388, 793, 578),
  row(9, 87, 543, 746, 423),
  row(10, 33, 617, 830, 349),
  row(11, 27, 647, 822, 319),
  row(12, 21, 771, 835, 195),
];

/** Rounds and clamps to 1..12; anything that is not a number is stage 1. */
export function clampStage(stage: number): number {
  if (!Number.isFinite(stage)) return 1;
  return Math.min(CANDLE_STAGE_COUNT, Math.max(1, Math.round(stage)));
}

export function candleStage(stage: number): CandleStage {
  return candleStages[clampStage(stage) - 1];
}

const secondsOrZero = (seconds: number) => (Number.isFinite(seconds) ? Math.max(0, seconds) : 0);

/** One stage per twelfth of the goal; a goal that is not positive counts as one second. */
export function stageForTotal(trackedSeconds: number, goalSeconds: number, maxStage = CANDLE_STAGE_COUNT): number {
  const goal = Number.isFinite(goalSeconds) && goalSeconds > 0 ? goalSeconds : 1;
  return Math.min(maxStage, Math.max(1, Math.floor((secondsOrZero(trackedSeconds) / goal) * CANDLE_STAGE_COUNT) + 1));
}

/** The widget's stage: today's total against the daily goal (8 h when unset), never past stage 9. */
export function widgetStage(todaySeconds: number, dailyGoalHours: number): number {
  const hours = Number.isFinite(dailyGoalHours) && dailyGoalHours > 0 ? dailyGoalHours : WIDGET_FALLBACK_GOAL_HOURS;
  return clampStage(Math.min(WIDGET_MAX_STAGE, Math.floor((secondsOrZero(todaySeconds) / (hours * 3600)) * CANDLE_STAGE_COUNT) + 1));
}

export interface LitInputs {
  isTracking: boolean;
  onBreak: boolean;
}

/** The widget's and the rail's candle burn while the clock runs and no break is on. */
export function candleLit({ isTracking, onBreak }: LitInputs): boolean {
  return isTracking && !onBreak;
}
