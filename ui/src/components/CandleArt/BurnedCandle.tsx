// The candle lab's candle: any of the twelve stages, with the lab's own offsets.
import { useRef } from 'react';
import { boxStyle, candleArtUrl } from './CandleArt';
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
    <span ref={root} className={classes} style={{ width: place.width, height: place.height }} aria-hidden="true" data-stage={shown}>
      <img className="candle-art__wax" src={candleArtUrl(`${shown}.svg`)} alt="Zuzive wax" draggable={false} />
      <span className="candle-art__wick" style={boxStyle(place.wick)}>
        <img src={candleArtUrl('stick.svg')} alt="" draggable={false} />
      </span>
      {isActive && (
        <span className="candle-art__flame" style={boxStyle(place.flame)}>
          <img src={candleArtUrl('fire.svg')} alt="" draggable={false} />
        </span>
      )}
      <span className="candle-art__wick is-front" style={boxStyle(place.wick)}>
        <img src={candleArtUrl('stick.svg')} alt="" draggable={false} />
      </span>
    </span>
  );
}
