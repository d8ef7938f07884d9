// The two hours in a row with the most active minutes over the last 28 days, and the app in them.
import { formatHourRange, formatHourTick } from '../../../services/dateKeys';
import { PEAK_MIN_DAYS, WINDOW_DAYS } from '../../../services/rhythm';
import { formatMinutesShort } from '../../data/rangeAggregates';
import { HourBars } from './HourBars';
import { CardFrame, plural, type CardProps } from './cardKit';

const INFO = {
  title: 'How the peak is found',
  paragraphs: [
    `The two hours in a row with the most active minutes over your last ${WINDOW_DAYS} days, across all 24 hours. Focus & productivity and the dashboard use the same rule, so over the same days they name the same hours.`,
    `It needs at least ${PEAK_MIN_DAYS} days with tracked time in that period. The app is the one with the most active time inside those hours.`,
  ],
};
const TICKS = [0, 6, 12, 18, 24];
const ZEROS = new Array<number>(24).fill(0);

/** The two peak hours as a range; a peak from 23:00 ends at 01:00. */
export const peakRange = (hour: number, format: string) => formatHourRange(hour, hour + 2 > 24 ? hour + 2 - 24 : hour + 2, format);

export function PeakCard({ data, format, icon: Icon }: CardProps) {
  const { peak } = data.facts;
  const range = peak ? peakRange(peak.hour, format) : null;
  return (
    <CardFrame id="peak" title="Peak time & place" info={INFO} wide>
      <div className="nl-rhythm-peak">
        <div>
          {peak ? (
            <>
              <p className="nl-rhythm-big">{`Most days, ${range}`}</p>
              {peak.app ? (
                <p className="nl-rhythm-peak-app">
                  in <Icon name={peak.app.name} iconKey={peak.app.iconKey} size={22} /> <strong>{peak.app.name}</strong>
                </p>
              ) : null}
              <p className="nl-rhythm-muted">
                {`About ${formatMinutesShort(peak.average)} of activity in those two hours on an average day with tracked time (${peak.days} ${plural(peak.days, 'day', 'days')}).`}
              </p>
              <span className="nl-rhythm-tag">{`Last ${WINDOW_DAYS} days`}</span>
            </>
          ) : (
            <>
              <p className="nl-rhythm-big">Not enough recent days</p>
              <p className="nl-rhythm-muted">{`A peak needs at least ${PEAK_MIN_DAYS} days with tracked time in the last ${WINDOW_DAYS}.`}</p>
              <p className="nl-rhythm-muted">The bars fill in as you track.</p>
            </>
          )}
        </div>
        <div className="nl-rhythm-peak-chart">
          <HourBars
            values={peak ? peak.hoursAverage : ZEROS}
            top={60}
            peak={peak ? peak.hour : null}
            label={range ? `Average active minutes per hour on a day with tracked time, with ${range} highlighted` : 'No peak yet'}
          />
          <div className="nl-rhythm-axis" aria-hidden="true">
            {TICKS.map((hour) => (
              <span key={hour}>{formatHourTick(hour, format)}</span>
            ))}
          </div>
        </div>
      </div>
    </CardFrame>
  );
}
