// How often the day moves between projects, and how many it holds.
import { oneDecimal } from '../../../services/rhythm';
import { CardFrame, Figure, MISSING, plural, type CardProps } from './cardKit';

const INFO = {
  title: 'What counts as a context change',
  paragraphs: [
    'Two sessions in a row on different projects count as one change; breaks are left out. Moving between apps inside one project is on Focus & productivity.',
  ],
};

export function ContextCard({ data }: CardProps) {
  const { projectChangesPerDay, projectsPerDay } = data.facts;
  const changes = projectChangesPerDay === null ? null : Math.round(projectChangesPerDay);
  const projects = oneDecimal(projectsPerDay);
  return (
    <CardFrame id="context" title="Context changes" info={INFO}>
      <Figure
        value={changes === null ? MISSING : `${changes} a day`}
        caption={`project ${plural(changes ?? 0, 'change', 'changes')} on a typical day`}
      />
      <p className="nl-rhythm-muted">{`${projects} ${projects === '1.0' ? 'project' : 'projects'} with active time on an average day.`}</p>
    </CardFrame>
  );
}
