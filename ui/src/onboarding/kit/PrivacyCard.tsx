// What the app sees and never sees, in the collection notice's own words.
import './kit.css';
import type { CSSProperties } from 'react';
import { Icon } from '../../components/Icon';
import { COLLECTION_NOTICE_NEVER, COLLECTION_NOTICE_SEEN, COLLECTION_NOTICE_STORAGE } from '../consent/consentTexts';
import { IconTile } from './controls';

export const PRIVACY_STAGGER = { seenFromMs: 120, neverFromMs: 360, stepMs: 60 } as const;

const delay = (from: number, index: number): CSSProperties => ({ animationDelay: `${from + index * PRIVACY_STAGGER.stepMs}ms` });

export function PrivacyCard({ inline = false }: { inline?: boolean }) {
  return (
    <div className={['ob-privacy', inline ? 'is-inline' : ''].filter(Boolean).join(' ')}>
      <div className="ob-privacy__lists">
        <section className="ob-privacy__list" aria-label="What I see">
          <h2 className="ob-privacy__head"><IconTile icon="check" tone="good" size={14} /> I see</h2>
          <ul>
            {COLLECTION_NOTICE_SEEN.map((item, index) => (
              <li key={item} className="ob-privacy__item" style={delay(PRIVACY_STAGGER.seenFromMs, index)}>
                <Icon name="check" size={15} className="ob-privacy__yes" />
                <span>{item}</span>
              </li>
            ))}
          </ul>
        </section>
        <section className="ob-privacy__list" aria-label="What I never see">
          <h2 className="ob-privacy__head"><IconTile icon="eye-off" tone="muted" size={14} /> I never see</h2>
          <ul>
            {COLLECTION_NOTICE_NEVER.map((item, index) => (
              <li key={item} className="ob-privacy__item" style={delay(PRIVACY_STAGGER.neverFromMs, index)}>
                <Icon name="x" size={15} className="ob-privacy__no" />
                <span>{item}</span>
              </li>
            ))}
          </ul>
        </section>
      </div>
      <p className="ob-privacy__storage">{COLLECTION_NOTICE_STORAGE}</p>
    </div>
  );
}
