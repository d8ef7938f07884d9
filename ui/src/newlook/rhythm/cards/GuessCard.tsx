// The working day the user planned during onboarding, against what the last 28 days measured.
import { formatMinutesRange } from '../../../services/dateKeys';
import { WINDOW_DAYS, oneDecimal, roundTo5 } from '../../../services/rhythm';
import { formatMinutesShort } from '../../data/rangeAggregates';
import { formatPlanDays } from './formatPlanDays';
import { CardFrame, Figure, MISSING, type CardProps } from './cardKit';

/** How the measured start compares with the planned one; null without a measured start. */
export function startVersusPlan(medianStart: number | null, plannedStart: number): string | null {
  if (medianStart === null || !Number.isFinite(medianStart)) return null;
  const d = roundTo5(medianStart) - plannedStart;
  if (Math.abs(d) < 10) return 'You start close to when you planned.';
  return `You start about ${formatMinutesShort(Math.abs(d))} ${d > 0 ? 'later' : 'earlier'} than planned.`;
}

export function GuessCard({ data, format }: CardProps) {
  const { guess, facts } = data;
  if (!guess) return null;
  const measured =
    facts.medianStart !== null && facts.medianEnd !== null ? formatMinutesRange(roundTo5(facts.medianStart), roundTo5(facts.medianEnd), format) : MISSING;
  return (
    <CardFrame id="guess" title="Measured against your plan">
      <div className="nl-rhythm-pair">
        <Figure label="Your plan" value={formatMinutesRange(guess.start, guess.end, format)} caption={formatPlanDays(guess.days)} />
        <Figure label="Measured" value={measured} caption={`about ${oneDecimal(facts.daysPerWeek)} days a week`} />
      </div>
      <p className="nl-rhythm-muted">
        {startVersusPlan(facts.medianStart, guess.start) ?? `The plan you set when you started Zendaro, against your last ${WINDOW_DAYS} days.`}
      </p>
    </CardFrame>
  );
}
