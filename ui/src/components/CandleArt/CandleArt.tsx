// The candle of the widget, the popup's dial, the dashboard's rail and the drawer: the stage's wax
// picture with the wick and the flame placed over it by the global offsets.
import { useRef, type CSSProperties, type Ref } from 'react';
import { candlePlacement, DEFAULT_TUNING, type CandlePlacement, type CandleTuning, type PlacedBox } from './placement';
import { clampStage } from './stages';
import { useFlicker } from './useFlicker';
import './candleArt.css';

const ART_BASE = `${import.meta.env.BASE_URL}Candles/`;

export const candleArtUrl = (file: string) => `${ART_BASE}${file}`;

export const boxStyle = (box: PlacedBox): CSSProperties => ({ left: box.left, top: box.top, width: box.width, height: box.height });

interface CandleLayersProps {
  root: Ref<HTMLSpanElement>;
  className: string;
  stage: number;
  place: CandlePlacement;
  /** Whether the flame is in the tree at all (the lit rule may still hide a drawn one). */
  flame: boolean;
  waxAlt?: string;
  lit?: boolean;
}

/** The wax picture, the wick, the flame and the wick's front half, placed over one another. */
export function CandleLayers({ root, className, stage, place, flame, waxAlt = '', lit }: CandleLayersProps) {
  return (
    <span ref={root} className={className} style={{ width: place.width, height: place.height }} aria-hidden="true" data-stage={stage}
      data-lit={lit === undefined ? undefined : lit ? 'true' : 'false'}>
      <img className="candle-art__wax" src={candleArtUrl(`${stage}.svg`)} alt={waxAlt} draggable={false} />
      <span className="candle-art__wick" style={boxStyle(place.wick)}>
        <img src={candleArtUrl('stick.svg')} alt="" draggable={false} />
      </span>
      {flame && (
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
    <CandleLayers root={root} className={classes} stage={shown} place={place} flame lit={lit} />
  );
}
