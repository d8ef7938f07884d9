// The candle of the widget, the popup's dial, the dashboard's rail and the drawer: the stage's wax
// picture with the wick and the flame placed over it by the global offsets.
import { useRef, type CSSProperties } from 'react';
import { candlePlacement, DEFAULT_TUNING, type CandleTuning, type PlacedBox } from './placement';
import { clampStage } from './stages';
import { useFlicker } from './useFlicker';
import './candleArt.css';

const ART_BASE = `${import.meta.env.BASE_URL}Candles/`;

export const candleArtUrl = (file: string) => `${ART_BASE}${file}`;

export const boxStyle = (box: PlacedBox): CSSProperties => ({ left: box.left, top: box.top, width: box.width, height: box.height });

export interface CandleArtProps {
  size?: number;
  lit?: boolean;
  stage?: number;
  animate?: boolean;
  tuning?: CandleTuning;
  /** The flicker runs twice as fast while the widget shows something to the person. */
  hurried?: boolean;
  className?: string;
}

export function CandleArt({ size = 52, lit = true, stage = 8, animate = true, tuning = DEFAULT_TUNING, hurried = false, className }: CandleArtProps) {
  const shown = clampStage(stage);
  const place = candlePlacement(size, shown, tuning);
  const classes = ['candle-art', lit ? 'is-lit' : 'is-out', animate && 'is-animated', hurried && 'is-hurried', className].filter(Boolean).join(' ');
  const root = useRef<HTMLSpanElement>(null);
  useFlicker(root, lit && animate, hurried);
  return (
    <span ref={root} className={classes} style={{ width: place.width, height: place.height }} aria-hidden="true" data-stage={shown} data-lit={lit ? 'true' : 'false'}>
      <img className="candle-art__wax" src={candleArtUrl(`${shown}.svg`)} alt="" draggable={false} />
      <span className="candle-art__wick" style={boxStyle(place.wick)}>
        <img src={candleArtUrl('stick.svg')} alt="" draggable={false} />
      </span>
      <span className="candle-art__flame" style={boxStyle(place.flame)}>
        <img src={candleArtUrl('fire.svg')} alt="" draggable={false} />
      </span>
      <span className="candle-art__wick is-front" style={boxStyle(place.wick)}>
        <img src={candleArtUrl('stick.svg')} alt="" draggable={false} />
      </span>
    </span>
  );
}
