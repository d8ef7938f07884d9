// The last seven days side by side: one card per day on a common hour scale, and what repeated.
import { Layers, Sunrise } from 'lucide-react';
import { useState } from 'react';
import { formatHourLabel, formatHourRange, formatHourTick, formatMinutesRange, reformatTimesInText } from '../../services/dateKeys';
import { roundTo5, type WeekDayCard, type WeekGlance } from '../../services/rhythm';
import { formatMinutesShort } from '../data/rangeAggregates';
import { HourBars } from './cards/HourBars';
import { MISSING } from './cards/cardKit';
import * as T from './rhythmTexts';

const rangeOf = (card: WeekDayCard, format: string) =>
  card.firstStart !== null && card.lastEnd !== null ? formatMinutesRange(roundTo5(card.firstStart), roundTo5(card.lastEnd), format) : null;

/** What a day card reads below its bars: the hovered hour, else the day's range, minutes or "Untracked". */
export function dayReadout(card: WeekDayCard, hover: { hour: number; value: number } | null, format: string): string {
  if (hover) {
    const minutes = Math.round(hover.value);
    return `${formatHourLabel(hover.hour, format)} · ${minutes > 0 ? `${minutes}m active` : 'no activity'}`;
  }
  return rangeOf(card, format) ?? (card.tracked > 0 ? formatMinutesShort(card.tracked) : 'Untracked');
}

export function dayLabel(card: WeekDayCard, format: string): string {
  if (!(card.tracked > 0)) return `${card.long} ${card.label}: untracked`;
  const range = rangeOf(card, format);
  return `${card.long} ${card.label}: ${formatMinutesShort(card.tracked)} tracked${range ? `, ${range}` : ''}`;
}

function DayCard({ card, week, format }: { card: WeekDayCard; week: WeekGlance; format: string }) {
  const [hover, setHover] = useState<{ hour: number; value: number } | null>(null);
  const middle = Math.round((week.from + week.to) / 2);
  return (
    <li className={`nl-rhythm-day${card.isToday ? ' is-today' : ''}`} aria-label={dayLabel(card, format)}>
      <span className="nl-rhythm-day-head">
        <strong>{card.short}</strong> {card.label}
      </span>
      <div className="nl-rhythm-day-sub">
        <span className="nl-rhythm-day-total">{card.tracked > 0 ? formatMinutesShort(card.tracked) : MISSING}</span>
        {card.isToday ? <span className="nl-rhythm-tag">Today</span> : null}
      </div>
      <HourBars
        values={card.hours}
        from={week.from}
        to={week.to}
        top={week.scale}
        label={`Active minutes per hour on ${card.long}`}
        onHover={setHover}
      />
      <div className="nl-rhythm-axis" aria-hidden="true">
        {[week.from, middle, week.to].map((hour) => (
          <span key={hour}>{formatHourTick(hour, format)}</span>
        ))}
      </div>
      <p className="nl-rhythm-readout" aria-live="polite">
        {dayReadout(card, hover, format)}
      </p>
    </li>
  );
}

export function WeekTab({ week, format }: { week: WeekGlance; format: string }) {
  return (
    <section className="nl-rhythm-card nl-rhythm-week" aria-label={T.WEEK_TAB}>
      <div className="nl-rhythm-week-head">
        <div>
          <h2>{T.WEEK_HEADING}</h2>
          <p className="nl-rhythm-muted">{`Active minutes in each hour, ${formatHourRange(week.from, week.to, format)}. Every day on the same scale.`}</p>
        </div>
        <span className="nl-rhythm-tag">{`${week.scale}m an hour`}</span>
      </div>
      <ol className="nl-rhythm-days">
        {week.cards.map((card) => (
          <DayCard key={card.date} card={card} week={week} format={format} />
        ))}
      </ol>
      {week.lines.length ? (
        <div className="nl-rhythm-repeated">
          <h3>What repeated</h3>
          <ul>
            {week.lines.map((line) => (
              <li key={line.text}>
                {line.icon === 'sunrise' ? <Sunrise size={16} aria-hidden="true" /> : <Layers size={16} aria-hidden="true" />}
                <span>{reformatTimesInText(line.text, format)}</span>
              </li>
            ))}
          </ul>
        </div>
      ) : null}
    </section>
  );
}
