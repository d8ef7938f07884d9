// A plain drawn candle: taller with the stage, a flame while lit.

export interface CandleArtProps {
  stage: number;
  lit: boolean;
  width: number;
  height: number;
  animated?: boolean;
}

export function CandleArt({ stage, lit, width, height, animated = true }: CandleArtProps) {
  const s = Math.min(12, Math.max(1, Math.round(stage)));
  const bodyHeight = 28 + s * 4;
  const bodyTop = 100 - bodyHeight;
  return (
    <svg className={`tpv2-candle${lit ? ' is-lit' : ''}${animated ? ' is-animated' : ''}`} width={width} height={height} viewBox="0 0 60 104" aria-hidden="true" data-stage={s}>
      <ellipse cx="30" cy="100" rx="22" ry="3.5" className="tpv2-candle__dish" />
      <rect x="17" y={bodyTop} width="26" height={bodyHeight} rx="5" className="tpv2-candle__body" />
      <line x1="30" y1={bodyTop} x2="30" y2={bodyTop - 6} className="tpv2-candle__wick" />
      {lit && <path className="tpv2-candle__flame" d={`M30 ${bodyTop - 28} C38 ${bodyTop - 16} 36 ${bodyTop - 6} 30 ${bodyTop - 5} C24 ${bodyTop - 6} 22 ${bodyTop - 16} 30 ${bodyTop - 28} Z`} />}
    </svg>
  );
}
