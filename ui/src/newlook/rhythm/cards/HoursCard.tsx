// When the tracked days of the window typically start and wrap up.
import { reformatTimesInText as reformat } from '../../../services/dateKeys';
import { WINDOW_DAYS } from '../../../services/rhythm';
import { CardFrame, Figure, clockFigure, plural, type CardProps } from './cardKit';

export const HOURS_INFO = {
  title: 'How these are found',
  label: 'How start and wrap-up are found',
  paragraphs: [
    `Your first and last active minute on each tracked day of the last ${WINDOW_DAYS} days; the middle value of each shows, to the nearest five minutes.`,
    'A day starts at 04:00: work before then counts as the end of the night before, not the start of a new day.',
  ],
};

export function HoursCard({ data, format }: CardProps) {
  const { facts } = data;
  const tracked = facts.days.length;
  return (
    <CardFrame id="hours" title="Start and wrap-up" info={{ ...HOURS_INFO, paragraphs: HOURS_INFO.paragraphs.map((text) => reformat(text, format)) }}>
      <div className="nl-rhythm-pair">
        <Figure label="Starts around" value={clockFigure(facts.medianStart, format)} />
        <Figure label="Wraps up around" value={clockFigure(facts.medianEnd, format)} />
      </div>
      <p className="nl-rhythm-muted">{`Over ${tracked} tracked ${plural(tracked, 'day', 'days')} in the last ${WINDOW_DAYS}.`}</p>
    </CardFrame>
  );
}
