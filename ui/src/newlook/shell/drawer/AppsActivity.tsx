// The drawer's "apps" body: today's application activity, for one app or all of them.
import { todayKey } from '../../../services/dateKeys';
import { canonicalAppId } from '../../../services/timeline/apps';
import { AppIcon } from '../../data/AppIcon';
import { useAppUsage } from '../../data/dataHooks';
import type { AppUsage } from '../../data/loaders';
import { formatMinutesShort } from '../../data/rangeAggregates';
import { appCaption } from '../../home/homeModel';
import './drawer.css';

function chosenId(value: unknown): string | null {
  if (!value || typeof value !== 'object') return null;
  const { id, name } = value as { id?: unknown; name?: unknown };
  if (typeof id === 'string' && id) return id;
  return typeof name === 'string' && name.trim() ? canonicalAppId(name) : null;
}

export function appsLead(apps: readonly AppUsage[], loading: boolean, chosen: AppUsage | null): string {
  if (chosen) return `${chosen.name} · ${formatMinutesShort(chosen.minutes)} active today`;
  if (apps.length === 0 && !loading) return 'No application activity yet today.';
  return 'All applications with active time today.';
}

export function AppsActivity({ value }: { value: unknown }) {
  const today = todayKey();
  const { apps, iconsDir, loading } = useAppUsage({ start: today, end: today });
  const id = chosenId(value);
  const chosen = id ? (apps.find((app) => app.id === id) ?? (value as AppUsage)) : null;
  const total = apps.reduce((sum, app) => sum + (Number.isFinite(app.minutes) ? app.minutes : 0), 0);
  return (
    <div className="nl-apps-activity">
      <p className="nl-drawer-lead">{appsLead(apps, loading, chosen && typeof chosen.name === 'string' ? chosen : null)}</p>
      {apps.length > 0 && (
        <ul className="nl-app-cards">
          {apps.map((app) => (
            <li key={app.id} className={`nl-app-card${app.id === id ? ' is-chosen' : ''}`} aria-current={app.id === id ? 'true' : undefined}>
              <AppIcon name={app.name} iconKey={app.iconKey} iconsDir={iconsDir} size={30} />
              <span className="nl-app-card-words">
                <span className="nl-app-card-name">{app.name}</span>
                <span className="nl-caption">{appCaption(app, total)}</span>
              </span>
              <span className="nl-app-card-minutes">{formatMinutesShort(app.minutes)}</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
