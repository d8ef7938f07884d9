// The longest stretch of active time in the window, and how many days held a deep one.
import { DEEP_STRETCH_MINUTES, STRETCH_PAUSE_MINUTES, WINDOW_DAYS, dayLabelWithWeekday } from '../../../services/rhythm';
import { formatMinutesShort } from '../../data/rangeAggregates';
import { CardFrame, Empty, Figure, clockFigure, type CardProps } from './cardKit';

export const STRETCH_TEXT = `A stretch is active time that no pause of ${STRETCH_PAUSE_MINUTES} minutes or more breaks. Inside a session the app keeps how much of each app's time was active, not the exact order, so a stretch is a close estimate.`;

export function StretchCard({ data, format }: CardProps) {
  const { longest, deepDays, days } = data.facts;
  return (
    <CardFrame id="stretch" title="Longest stretch" info={{ title: 'What counts as a stretch', paragraphs: [STRETCH_TEXT] }}>
      {longest ? (
        <>
          <Figure value={formatMinutesShort(longest.active)} caption={`${dayLabelWithWeekday(longest.date)}, from ${clockFigure(longest.start, format)}`} />
          <p className="nl-rhythm-muted">{`Stretches of ${DEEP_STRETCH_MINUTES} minutes or more on ${deepDays} of ${days.length} days.`}</p>
        </>
      ) : (
        <Empty>{`No stretch in the last ${WINDOW_DAYS} days yet.`}</Empty>
      )}
    </CardFrame>
  );
}
