// The person's current way of tracking beside what Zendaro records of the same afternoon.
import type { CSSProperties } from 'react';
import { Icon } from '../../components/Icon';
import { BrandLogo } from '../kit/BrandLogo';
import { IconTile } from '../kit/controls';
import { SceneStage } from '../kit/illustrations';
import type { JourneyAnswers } from '../model/answers';
import { AppMark } from './AppMark';
import { versusLabel } from './stageTexts';

const SEGMENTS = [
  { name: 'VS Code', share: 50, color: '#4C93FF' },
  { name: 'Figma', share: 29, color: '#A259FF' },
  { name: 'Chrome', share: 11, color: '#51D982' },
  { name: 'away', share: 10, color: 'var(--zd-border, #ccc)' },
];
const ROWS = [
  { name: 'VS Code', time: '1h 40m', color: '#4C93FF' },
  { name: 'Figma', time: '58m', color: '#A259FF' },
  { name: 'Chrome', time: '22m', color: '#51D982' },
];

export function VersusScene({ tracker }: { tracker: JourneyAnswers['tracker'] }) {
  const current = versusLabel(tracker);
  return (
    <SceneStage scene="tracker" className="ob-stage">
      <div className="ob-stage__column">
        <div className="ob-stage__card ob-versus">
          <div className="ob-stage__head">
            {current.brand ? <BrandLogo id={current.brand} /> : <IconTile icon="timer" tone="muted" size={14} />}
            <span className="ob-stage__name">{current.label}</span>
          </div>
          <span className="ob-versus__bar is-flat" />
          <p className="ob-versus__row"><span>Client website</span><span>3h 20m</span></p>
          <p className="ob-stage__muted">Start, stop, one entry.</p>
        </div>
        <div className="ob-stage__card ob-versus is-ours">
          <div className="ob-stage__head">
            <AppMark />
            <span className="ob-stage__name">Zendaro</span>
          </div>
          <span className="ob-versus__bar">
            {SEGMENTS.map((segment, index) => (
              <span
                key={segment.name}
                className="ob-versus__segment ob-stage__appear"
                style={{ width: `${segment.share}%`, background: segment.color, animationDelay: `${200 + index * 220}ms` } as CSSProperties}
              />
            ))}
          </span>
          {ROWS.map((row) => (
            <p key={row.name} className="ob-versus__row"><span><span className="ob-dot" style={{ background: row.color }} />{row.name}</span><span>{row.time}</span></p>
          ))}
          <p className="ob-versus__row"><span><Icon name="coffee" size={13} /> Away, noticed</span><span>20m</span></p>
          <p className="ob-stage__muted">Every app, and the time you stepped away.</p>
        </div>
      </div>
    </SceneStage>
  );
}
