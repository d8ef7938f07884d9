// The navigation rail with the live session on top.
import { Icon } from '../../components/Icon';
import { SessionWidget } from '../live/SessionWidget';
import { routeHead } from './newLookRoutes';

interface Item {
  id: string;
  label: string;
  icon: string;
  route: string;
  activeFor?: string[];
  title?: string;
  children?: Array<{ id: string; label: string; route: string }>;
}

const MAIN: Item[] = [
  { id: 'dashboard', label: 'Dashboard', icon: 'layout-dashboard', route: 'dashboard' },
  { id: 'calendar', label: 'Calendar', icon: 'calendar', route: 'calendar' },
  {
    id: 'reports',
    label: 'Analytics',
    icon: 'chart-no-axes-column-increasing',
    route: 'reports',
    activeFor: ['reports', 'analytics', 'rhythm'],
    children: [
      { id: 'reports', label: 'Time reports', route: 'reports' },
      { id: 'analytics', label: 'Focus & productivity', route: 'analytics' },
      { id: 'rhythm', label: 'Your rhythm', route: 'rhythm' },
    ],
  },
  { id: 'projects', label: 'Projects', icon: 'folder', route: 'projects' },
];

const MORE: Item[] = [
  { id: 'widget', label: 'Widget', title: 'Desktop widget', icon: 'monitor', route: 'widget' },
  { id: 'leaderboard', label: 'Leaderboard', icon: 'award', route: 'leaderboard' },
];

export interface NavRailProps {
  route: string;
  expanded: boolean;
  navigate: (route: string) => void;
  openSettings: (tab: string) => void;
  onOpenSession: () => void;
}

export function NavRail({ route, expanded, navigate, openSettings, onOpenSession }: NavRailProps) {
  const head = routeHead(route);
  const link = (item: Item) => {
    const active = (item.activeFor ?? [item.id]).includes(head);
    const label = item.title ?? item.label;
    return (
      <li key={item.id}>
        <button
          type="button"
          className={`nl-nav-item${active ? ' is-active' : ''}`}
          aria-current={head === item.id ? 'page' : undefined}
          aria-label={label}
          title={expanded ? undefined : label}
          onClick={() => navigate(item.route)}
        >
          <Icon name={item.icon} size={19} />
          <span className="nl-nav-label">{item.label}</span>
        </button>
        {expanded && item.children && active && (
          <ul className="nl-nav-sub">
            {item.children.map((child) => (
              <li key={child.id}>
                <button type="button" className={`nl-nav-subitem${head === child.id ? ' is-active' : ''}`} aria-current={head === child.id ? 'page' : undefined} onClick={() => navigate(child.route)}>
                  {child.label}
                </button>
              </li>
            ))}
          </ul>
        )}
      </li>
    );
  };
  return (
    <aside id="navigation" className={`nl-rail${expanded ? ' expanded' : ''}`}>
      <SessionWidget expanded={expanded} onOpenSession={onOpenSession} />
      <nav aria-label="Main navigation">
        <ul className="nl-nav">{MAIN.map(link)}</ul>
      </nav>
      <div className="nl-rail-bottom">
        <nav aria-label="More pages">
          <ul className="nl-nav">{MORE.map(link)}</ul>
        </nav>
        <ul className="nl-nav">
          <li>
            <button type="button" className="nl-nav-item" aria-label="Help" title={expanded ? undefined : 'Help'} onClick={() => openSettings('help')}>
              <Icon name="circle-question-mark" size={19} />
              <span className="nl-nav-label">Help</span>
            </button>
          </li>
          <li>
            <button type="button" className="nl-nav-item" aria-label="Settings" title={expanded ? undefined : 'Settings'} onClick={() => openSettings('general')}>
              <Icon name="settings" size={19} />
              <span className="nl-nav-label">Settings</span>
            </button>
          </li>
        </ul>
      </div>
    </aside>
  );
}
