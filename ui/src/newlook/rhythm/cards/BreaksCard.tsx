// How long a typical stretch runs before a pause, how long the pause lasts, and the break sessions.
import { formatMinutesShort } from '../../data/rangeAggregates';
import { STRETCH_TEXT } from './StretchCard';
import { CardFrame, Empty, Figure, plural, type CardProps } from './cardKit';

const INFO = {
  title: 'How the break rhythm is found',
  paragraphs: [STRETCH_TEXT, 'A pause is the time between two stretches. Break sessions are the breaks you start in Zendaro.'],
};

export function breaksLine(medianPause: number | null, breaksPerDay: number | null): string {
  const pause = medianPause !== null ? `A typical pause lasts ${formatMinutesShort(medianPause)}. ` : '';
  const breaks = Math.round(breaksPerDay ?? 0);
  return breaks > 0 ? `${pause}${breaks} break ${plural(breaks, 'session', 'sessions')} on a typical day.` : `${pause}No break sessions on a typical day.`;
}

export function BreaksCard({ data }: CardProps) {
  const { medianStretch, medianPause, breaksPerDay } = data.facts;
  return (
    <CardFrame id="breaks" title="Break rhythm" info={INFO}>
      {medianStretch !== null ? (
        <>
          <Figure value={`About every ${formatMinutesShort(medianStretch)}`} caption="you pause, on a typical stretch" />
          <p className="nl-rhythm-muted">{breaksLine(medianPause, breaksPerDay)}</p>
        </>
      ) : (
        <Empty>No stretch to measure yet.</Empty>
      )}
    </CardFrame>
  );
}
