// The candle lab's candle: any of the twelve stages, with the lab's own offsets.
import { useRef } from 'react';
import { CandleLayers } from './CandleArt';
import { candlePlacement } from './placement';
import { clampStage } from './stages';
import { useFlicker } from './useFlicker';
import './candleArt.css';

export interface BurnedCandleProps {
  stage: number;
  width?: number;
  isActive?: boolean;
  animate?: boolean;
  wickOffset?: number;
  flameOffset?: number;
  combinedOffset?: number;
  className?: string;
}

const orZero = (v: number) => (Number.isFinite(v) ? v : 0);

export function BurnedCandle({ stage, width = 160, isActive = true, animate = true, wickOffset = 0, flameOffset = 0, combinedOffset = 0, className }: BurnedCandleProps) {
  const shown = clampStage(stage);
  const place = candlePlacement(width, shown, { combined: orZero(combinedOffset), wick: orZero(wickOffset), flame: orZero(flameOffset) });
  const classes = ['candle-art', 'burned-candle', isActive ? 'is-lit' : 'is-out', animate && 'is-animated', className].filter(Boolean).join(' ');
  const root = useRef<HTMLSpanElement>(null);
  // The flame moves when animated; the wicks also sway while it is out.
  useFlicker(root, animate || !isActive, false, !(isActive && animate));
  return (
    <CandleLayers root={root} className={classes} stage={shown} place={place} flame={isActive} waxAlt="Zuzive wax" />
  );
}
