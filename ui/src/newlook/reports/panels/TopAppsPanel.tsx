// Top apps: the range's apps by active minutes, the first few with a bar and their share.
import { useMemo, type ComponentType } from 'react';
import type { SessionRecord } from '../../../services/timeline/sessionAdapter';
import { MeterBar } from '../../analytics/charts/MeterBar';
import { AppIcon, type AppIconProps } from '../../data/AppIcon';
import { formatMinutesShort, mergeAppMinutes } from '../../data/rangeAggregates';
import { Panel, PanelEmpty, sharePercent } from './panelKit';

export type PanelIcon = ComponentType<AppIconProps>;

export const TOP_APPS_CAPTION = 'Detected activity, across all projects.';

export interface TopAppsPanelProps {
  records: readonly SessionRecord[];
  icon?: PanelIcon;
  caption?: string;
  limit?: number;
}

export function TopAppsPanel({ records, icon: Icon = AppIcon, caption = TOP_APPS_CAPTION, limit = 5 }: TopAppsPanelProps) {
  const apps = useMemo(() => mergeAppMinutes(records).filter((app) => app.minutes > 0), [records]);
  const whole = apps.reduce((sum, app) => sum + app.minutes, 0);
  const shown = apps.slice(0, Math.max(0, limit));
  const rest = apps.slice(shown.length);
  const restMinutes = rest.reduce((sum, app) => sum + app.minutes, 0);
  return (
    <Panel title="Top apps" caption={caption} className="rp-top-apps">
      {apps.length === 0 ? (
        <PanelEmpty />
      ) : (
        <>
          <ul className="rp-app-list">
            {shown.map((app) => {
              const share = sharePercent(app.minutes, whole);
              return (
                <li key={app.id} className="rp-app-row">
                  <Icon name={app.name} label={app.name} iconKey={app.iconKey} size={30} />
                  <span className="rp-app-words">
                    <span className="rp-app-line">
                      <span className="rp-name">{app.name}</span>
                      <span className="rp-value">{formatMinutesShort(app.minutes)}</span>
                    </span>
                    <MeterBar share={whole > 0 ? app.minutes / whole : 0} />
                  </span>
                  <span className="rp-share">{share}%</span>
                </li>
              );
            })}
          </ul>
          {rest.length > 0 && (
            <p className="rp-more">
              + {rest.length} more · {formatMinutesShort(restMinutes)}
            </p>
          )}
        </>
      )}
    </Panel>
  );
}
