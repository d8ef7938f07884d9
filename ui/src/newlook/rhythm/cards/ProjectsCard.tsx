// The project that holds the most tracked time of the window.
import { WINDOW_DAYS, percent } from '../../../services/rhythm';
import { projectById } from '../../data/projectModel';
import { formatMinutesShort } from '../../data/rangeAggregates';
import { CardFrame, Empty, plural, type CardProps } from './cardKit';

export function ProjectsCard({ data }: CardProps) {
  const { topProject, projectsTouched } = data.facts;
  return (
    <CardFrame id="projects" title="Your main project">
      {topProject ? (
        <>
          <div className="nl-rhythm-lead-item">
            <span className="nl-rhythm-dot" style={{ background: projectById(topProject.id).color }} aria-hidden="true" />
            <div>
              <strong>{topProject.name}</strong>
              <span className="nl-rhythm-muted">{`${percent(topProject.share)}% of your tracked time · ${formatMinutesShort(topProject.minutes)}`}</span>
            </div>
          </div>
          <p className="nl-rhythm-muted">{`${projectsTouched} ${plural(projectsTouched, 'project', 'projects')} with time in the last ${WINDOW_DAYS} days.`}</p>
        </>
      ) : (
        <Empty>All your time so far is unassigned. Give a session a project and it shows here.</Empty>
      )}
    </CardFrame>
  );
}
