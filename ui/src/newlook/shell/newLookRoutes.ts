// Route texts of the dashboard: from links, window events and the main window's messages.

export interface ParsedRoute {
  route: string;
  settingsTab?: string;
}

export const DEV_TOOLS_KEY = 'candle:devTools';
export const DEVELOPER_HEADS = ['debug', 'charts-lab', 'candle-lab'] as const;

export function devToolsOn(): boolean {
  try {
    return window.localStorage.getItem(DEV_TOOLS_KEY) === '1';
  } catch {
    return false;
  }
}

export function routeHead(route: string): string {
  return route.split('/')[0] || 'dashboard';
}

export function newLookRoutes(input: unknown, devTools: boolean = devToolsOn()): ParsedRoute {
  const text = typeof input === 'string' ? input.trim() : '';
  const stripped = text.replace(/^#/, '').replace(/^\/+|\/+$/g, '');
  if (!stripped) return { route: 'dashboard' };
  const [first, ...others] = stripped.split('/');
  const head = first.toLowerCase();
  const rest = others.filter((part) => part !== '').join('/');
  switch (head) {
    case 'settings':
      return { route: 'dashboard', settingsTab: rest || 'general' };
    case 'workbook':
    case 'timesheet':
      return { route: 'calendar/edit' };
    case 'calendar':
      return { route: rest === 'edit' ? 'calendar/edit' : 'calendar' };
    case 'analytics':
    case 'elements':
    case 'focus':
      return { route: 'analytics' };
    case 'reports':
    case 'dashboard':
    case 'widget':
    case 'leaderboard':
      return { route: head };
    case 'rhythm':
    case 'board':
    case 'projects':
      return { route: rest ? `${head}/${rest}` : head };
    case 'debug':
    case 'charts-lab':
    case 'candle-lab':
      return { route: devTools ? head : 'dashboard' };
    default:
      return { route: 'dashboard' };
  }
}
