// Number steppers: a step lands on the next multiple of the step, within the bounds.

export interface StepperBounds {
  min: number;
  max: number;
  step: number;
}

export function stepDown(value: number, { min, max, step }: StepperBounds): number {
  const lower = value % step === 0 ? value - step : Math.floor(value / step) * step;
  return Math.min(max, Math.max(min, lower));
}

export function stepUp(value: number, { min, max, step }: StepperBounds): number {
  const higher = value % step === 0 ? value + step : Math.ceil(value / step) * step;
  return Math.min(max, Math.max(min, higher));
}

export const IDLE_THRESHOLD_STEPS: StepperBounds = { min: 30, max: 3600, step: 30 };
export const CHECK_IN_STEPS: StepperBounds = { min: 5, max: 240, step: 5 };
export const BREAK_INTERVAL_STEPS: StepperBounds = { min: 5, max: 240, step: 5 };

function roundedOr(value: number, fallback: number): number {
  const rounded = Math.round(value);
  return Number.isFinite(rounded) && rounded !== 0 ? rounded : fallback;
}

/** Seconds written for the idle threshold (the field is named in minutes but holds seconds). */
export function idleThresholdToStore(value: number): number {
  return Math.min(3600, Math.max(30, roundedOr(value, 120)));
}

export function breakIntervalToStore(value: number): number {
  return Math.max(5, roundedOr(value, 50));
}
