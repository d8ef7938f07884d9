// Draws a card's visual from its data (visuals.ts).
import type { CSSProperties } from 'react';
import { Icon } from '../../components/Icon/Icon';
import { AppGlyph } from './AppGlyph';
import type { GlyphSources } from './glyph';
import type { CardVisual } from './visuals';

export function Ring({ label, tone, unwindMs }: { label: string; tone: string; unwindMs: number | null }) {
  return (
    <div className={`widget-ring is-tone-${tone}${unwindMs ? ' is-unwinding' : ''}`} role="img" aria-label={label} style={unwindMs ? ({ '--unwind-ms': `${unwindMs}ms` } as CSSProperties) : undefined}>
      <svg viewBox="0 0 36 36" width="44" height="44" aria-hidden="true">
        <circle className="widget-ring__track" cx="18" cy="18" r="15.5" pathLength={100} />
        <circle className="widget-ring__fill" cx="18" cy="18" r="15.5" pathLength={100} />
      </svg>
      <span className="widget-ring__label">{label}</span>
    </div>
  );
}

function Sample({ sample }: { sample: 'blocks' | 'estimate' | 'meeting' }) {
  if (sample === 'blocks') {
    return (
      <div className="widget-visual widget-sample-blocks" aria-hidden="true">
        {[['9:00', 'Deep work', 'is-now'], ['11:00', 'Review', ''], ['14:00', 'Writing', '']].map(([time, name, now]) => (
          <div key={time} className={`widget-sample-blocks__row ${now}`}>
            <span className="widget-sample-blocks__time">{time}</span>
            <span className="widget-sample-blocks__block">{name}</span>
          </div>
        ))}
      </div>
    );
  }
  if (sample === 'estimate') {
    return (
      <div className="widget-visual widget-pace is-over" aria-hidden="true">
        <div className="widget-pace__track">
          <div className="widget-pace__fill" style={{ width: '100%' }} />
          <div className="widget-pace__marker" style={{ left: '82%' }} />
        </div>
        <div className="widget-pace__caption">1h 13m of the 1h estimate</div>
      </div>
    );
  }
  return (
    <div className="widget-visual widget-sample-meeting" aria-hidden="true">
      <Icon name="video" size={14} />
      <span className="widget-sample-meeting__line" />
      <span>Team sync · 2:00–2:30</span>
    </div>
  );
}

export function VisualView({ visual, glyph }: { visual: CardVisual; glyph: GlyphSources | null }) {
  switch (visual.kind) {
    case 'away':
      return (
        <div className="widget-visual widget-away" role="img" aria-label={`${visual.from} to ${visual.now}, ${visual.away}`}>
          <div className="widget-away__bar">
            <span className="widget-away__part" style={{ background: visual.color }} />
            <span className="widget-away__gap" />
            <span className="widget-away__part" style={{ background: visual.color }} />
          </div>
          <div className="widget-away__labels">
            <span>{visual.from}</span>
            <span>{visual.away}</span>
            <span>{visual.now}</span>
          </div>
        </div>
      );
    case 'app':
      return (
        <div className="widget-visual widget-app">
          <AppGlyph app={visual.app} sources={glyph ?? { images: [], letter: visual.app.trim()[0]?.toUpperCase() ?? '?' }} />
          <Icon name="arrow-right" size={14} />
          <span className="widget-app__project" style={visual.color ? ({ '--chip-color': visual.color } as CSSProperties) : undefined}>
            <span className="widget-app__dot" />
            {visual.project}
          </span>
        </div>
      );
    case 'ring':
      return <Ring label={visual.label} tone={visual.tone} unwindMs={visual.unwindMs} />;
    case 'pace':
      return (
        <div className="widget-visual widget-pace">
          <div className="widget-pace__track" role="img" aria-label={visual.caption}>
            <div className="widget-pace__fill" style={{ width: `${visual.fillPct}%` }} />
            {visual.markerPct !== null && <div className="widget-pace__marker" style={{ left: `${visual.markerPct}%` }} />}
          </div>
          <div className="widget-pace__caption">{visual.caption}</div>
        </div>
      );
    case 'figures':
      return (
        <div className="widget-visual widget-figures">
          {visual.figures.map((f) => (
            <div key={f.label} className="widget-figures__item">
              <span className="widget-figures__value">{f.value}</span>
              <span className="widget-figures__label">{f.label}</span>
            </div>
          ))}
        </div>
      );
    case 'week':
      return (
        <div className="widget-visual widget-week" aria-hidden="true">
          {visual.bars.map((bar, i) => (
            <div key={i} className={`widget-week__day${bar.today ? ' is-today' : ''}`}>
              <div className="widget-week__slot">
                <div className="widget-week__bar" style={{ height: `${bar.drawnPct}%` }} data-height={bar.heightPct} />
              </div>
              <span className="widget-week__letter">{bar.letter}</span>
            </div>
          ))}
        </div>
      );
    case 'sample':
      return <Sample sample={visual.sample} />;
  }
}
