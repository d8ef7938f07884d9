// What every open card of the Your rhythm page shares: its props, its frame with the title and the
// information popover, and the small text helpers of its figures.
import type { ComponentType, ReactNode } from 'react';
import { formatClockMinutes } from '../../../services/dateKeys';
import { roundTo5 } from '../../../services/rhythm';
import type { AppIconProps } from '../../data/AppIcon';
import { InfoPopover } from '../InfoPopover';
import type { RhythmData } from '../useRhythmData';

export interface CardProps {
  data: RhythmData;
  /** The profile's time format. */
  format: string;
  icon: ComponentType<AppIconProps>;
  /** Opens the Your week tab. */
  openWeek: () => void;
}

export const MISSING = '\u2014';

export const plural = (count: number, one: string, many: string) => (count === 1 ? one : many);

/** A start or end figure: rounded to 5 minutes in the profile's clock, or "—". */
export const clockFigure = (minutes: number | null | undefined, format: string) =>
  typeof minutes === 'number' && Number.isFinite(minutes) ? formatClockMinutes(roundTo5(minutes), format) : MISSING;

export interface CardInfo {
  title: string;
  /** The trigger's accessible name; the title when omitted. */
  label?: string;
  paragraphs: readonly string[];
}

export function CardFrame({ id, title, info, wide, children }: { id: string; title: string; info?: CardInfo; wide?: boolean; children: ReactNode }) {
  return (
    <section className={`nl-rhythm-card${wide ? ' is-wide' : ''}`} aria-label={title} data-card={id}>
      <div className="nl-rhythm-card-head">
        <h2>{title}</h2>
        {info ? (
          <InfoPopover title={info.title} label={info.label ?? info.title}>
            {info.paragraphs.map((text) => (
              <p key={text}>{text}</p>
            ))}
          </InfoPopover>
        ) : null}
      </div>
      {children}
    </section>
  );
}

/** A big figure with a line above it, below it, or both. */
export function Figure({ label, value, caption }: { label?: ReactNode; value: ReactNode; caption?: ReactNode }) {
  return (
    <div className="nl-rhythm-figure">
      {label ? <span>{label}</span> : null}
      <strong>{value}</strong>
      {caption ? <span>{caption}</span> : null}
    </div>
  );
}

export function Empty({ children }: { children: ReactNode }) {
  return <p className="nl-rhythm-empty">{children}</p>;
}
