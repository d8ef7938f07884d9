// What opens the user's day: the app, else the project, that leads most tracked days' first session.
import { WINDOW_DAYS } from '../../../services/rhythm';
import { projectById } from '../../data/projectModel';
import { CardFrame, Empty, clockFigure, type CardProps } from './cardKit';

const INFO = {
  title: 'How your first hour is found',
  paragraphs: [
    `The app with the most active time in the first session of each tracked day, or else its project. It shows when one opens at least half your tracked days in the last ${WINDOW_DAYS}, and at least three times.`,
  ],
};

export function RitualCard({ data, format, icon: Icon }: CardProps) {
  const { ritual, lastOpener, medianStart } = data.facts;
  return (
    <CardFrame id="ritual" title="Your first hour" info={INFO}>
      {ritual ? (
        <>
          <div className="nl-rhythm-lead-item">
            {ritual.kind === 'app' ? (
              <Icon name={ritual.name} iconKey={ritual.iconKey} size={32} />
            ) : (
              <span className="nl-rhythm-dot" style={{ background: projectById(ritual.id).color }} aria-hidden="true" />
            )}
            <div>
              <strong>{ritual.name}</strong>
              <span className="nl-rhythm-muted">opens your day</span>
            </div>
          </div>
          <p className="nl-rhythm-muted">{`First on ${ritual.count} of ${ritual.days} tracked days · usually from ${clockFigure(medianStart, format)}`}</p>
        </>
      ) : (
        <>
          <Empty>No single opener yet: your days begin in different places.</Empty>
          {lastOpener?.appId ? <p className="nl-rhythm-muted">{`Your last tracked day opened in ${lastOpener.appName ?? lastOpener.appId}.`}</p> : null}
        </>
      )}
    </CardFrame>
  );
}
