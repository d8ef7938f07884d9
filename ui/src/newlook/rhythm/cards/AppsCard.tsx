// The most used apps of the window: the first with its share, the next two behind it.
import { WINDOW_DAYS } from '../../../services/rhythm';
import { formatMinutesShort } from '../../data/rangeAggregates';
import { CardFrame, Empty, type CardProps } from './cardKit';

export const APPS_INFO = {
  title: 'How the share is counted',
  label: 'How the app share is counted',
  paragraphs: [`App minutes divided by the minutes of every app in the last ${WINDOW_DAYS} days: the same basis as Top apps in Time reports.`],
};

export function AppsCard({ data, icon: Icon }: CardProps) {
  const [first, ...rest] = data.facts.apps;
  const then = rest.slice(0, 2);
  return (
    <CardFrame id="apps" title="Most used apps" info={APPS_INFO}>
      {first ? (
        <>
          <div className="nl-rhythm-lead-item">
            <Icon name={first.name} iconKey={first.iconKey} size={32} />
            <div>
              <strong>{first.name}</strong>
              <span className="nl-rhythm-muted">{`${first.percent}% of your app time · ${formatMinutesShort(first.minutes)}`}</span>
            </div>
          </div>
          <div className="nl-rhythm-bar" aria-hidden="true">
            <span style={{ width: `${Math.max(0, Math.min(100, first.share * 100))}%` }} />
          </div>
          {then.length ? <p className="nl-rhythm-muted">{`Then ${then.map((app) => `${app.name} ${app.percent}%`).join(' · ')}`}</p> : null}
        </>
      ) : (
        <Empty>{`No app activity in the last ${WINDOW_DAYS} days yet.`}</Empty>
      )}
    </CardFrame>
  );
}
