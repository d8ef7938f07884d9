// The drawer's "apps" body: today's application activity, for one app or all of them.
import { todayKey } from '../../../services/dateKeys';
import { canonicalAppId } from '../../../services/timeline/apps';
import { AppIcon } from '../../data/AppIcon';
import { useAppUsage } from '../../data/dataHooks';
import type { AppUsage } from '../../data/loaders';
import { formatMinutesShort } from '../../data/rangeAggregates';
import { appCaption } from '../../home/homeModel';
import './drawer.css';

/** The ids an app value may go by: its own, and the canonical id of its name. */
function chosenIds(value: unknown): string[] {
  if (!value || typeof value !== 'object') return [];
  const { id, name } = value as { id?: unknown; name?: unknown };
  const ids: string[] = [];
  if (typeof id === 'string' && id) ids.push(id);
  if (typeof name === 'string' && name.trim()) ids.push(canonicalAppId(name));
  return ids;
}

function chosenApp(apps: readonly AppUsage[], value: unknown): AppUsage | null {
  const ids = chosenIds(value);
  if (ids.length === 0) return null;
  const found = ids.map((id) => apps.find((app) => app.id === id)).find(Boolean);
  if (found) return found;
  // Not among today's apps: its own name, and its minutes when it carries them.
  const { name, minutes } = value as { name?: unknown; minutes?: unknown };
  if (typeof name !== 'string' || !name.trim()) return null;
  return { id: ids[0]!, name: name.trim(), minutes: typeof minutes === 'number' && Number.isFinite(minutes) ? minutes : 0, idle: 0, break: 0, tracked: 0, openCount: 0, category: 'Uncategorized' };
}

export function appsLead(apps: readonly AppUsage[], loading: boolean, chosen: AppUsage | null): string {
  if (chosen) return `${chosen.name} · ${formatMinutesShort(chosen.minutes)} active today`;
  if (apps.length === 0 && !loading) return 'No application activity yet today.';
  return 'All applications with active time today.';
}

export function AppsActivity({ value }: { value: unknown }) {
  const today = todayKey();
  const { apps, iconsDir, loading } = useAppUsage({ start: today, end: today });
  const chosen = chosenApp(apps, value);
  const id = chosen?.id ?? null;
  const total = apps.reduce((sum, app) => sum + (Number.isFinite(app.minutes) ? app.minutes : 0), 0);
  return (
    <div className="nl-apps-activity">
      <p className="nl-drawer-lead">{appsLead(apps, loading, chosen)}</p>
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
