// How often the user keeps a note, and at which hour.
import { formatHourLabel } from '../../../services/dateKeys';
import { WINDOW_DAYS } from '../../../services/rhythm';
import { CardFrame, Empty, Figure, plural, type CardProps } from './cardKit';

export function NotesCard({ data, format }: CardProps) {
  const { days, total, hour } = data.facts.notes;
  return (
    <CardFrame id="notes" title="Notes you keep">
      {total > 0 ? (
        <>
          <Figure value={`${days} ${plural(days, 'day', 'days')}`} caption={`with a note, in the last ${WINDOW_DAYS}`} />
          <p className="nl-rhythm-muted">
            {`${total} ${plural(total, 'note', 'notes')}${hour !== null ? `, most often around ${formatHourLabel(hour, format)}` : ''}.`}
          </p>
        </>
      ) : (
        <Empty>{`No notes in the last ${WINDOW_DAYS} days. A note you add while tracking shows here.`}</Empty>
      )}
    </CardFrame>
  );
}
