// The last seven days at a glance: a bar of tracked minutes per day, and the way to the week tab.
import { formatMinutesShort } from '../../data/rangeAggregates';
import { barHeight } from './HourBars';
import { CardFrame, type CardProps } from './cardKit';

export function WeekCard({ data, openWeek }: CardProps) {
  const { week } = data;
  const top = Math.max(1, ...week.cards.map((card) => card.tracked));
  return (
    <CardFrame id="week" title="Your week at a glance">
      <ol className="nl-rhythm-week-bars">
        {week.cards.map((card) => (
          <li key={card.date} className={card.isToday ? 'is-today' : undefined} aria-label={`${card.long} ${card.label}: ${formatMinutesShort(card.tracked)}${card.isToday ? ', today' : ''}`}>
            <span className="nl-rhythm-week-bar">
              <i style={{ height: `${Math.max(5, barHeight(card.tracked, top))}%` }} />
            </span>
            <span aria-hidden="true">{card.short[0]}</span>
          </li>
        ))}
      </ol>
      <p>
        <strong>{`${week.trackedDays} of 7 days`}</strong> <span className="nl-rhythm-muted">{`tracked · ${week.text}`}</span>
      </p>
      <button type="button" className="nl-rhythm-link" onClick={openWeek}>
        Your week
      </button>
    </CardFrame>
  );
}
