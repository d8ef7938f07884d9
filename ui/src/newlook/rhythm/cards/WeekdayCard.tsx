// The weekday with the most active minutes on average, among those seen at least twice.
import { WINDOW_DAYS } from '../../../services/rhythm';
import { formatMinutesShort } from '../../data/rangeAggregates';
import { CardFrame, Empty, Figure, type CardProps } from './cardKit';

export function WeekdayCard({ data }: CardProps) {
  const busiest = data.facts.busiestWeekday;
  return (
    <CardFrame id="weekday" title="Busiest weekday">
      {busiest ? (
        <>
          <Figure value={`${busiest.name}s`} caption={`about ${formatMinutesShort(busiest.mean)} active on an average ${busiest.name}`} />
          <p className="nl-rhythm-muted">{`${busiest.count} ${busiest.name}s tracked in the last ${WINDOW_DAYS} days.`}</p>
        </>
      ) : (
        <Empty>{`Needs two weekdays seen at least twice in the last ${WINDOW_DAYS} days.`}</Empty>
      )}
    </CardFrame>
  );
}
