import { describe, expect, it } from 'vitest';
import { newLookRoutes, routeHead } from './newLookRoutes';

describe('newLookRoutes', () => {
  it.each([
    ['#/Settings/notifications/', { route: 'dashboard', settingsTab: 'notifications' }],
    ['settings', { route: 'dashboard', settingsTab: 'general' }],
    ['  /settings/help#feedback ', { route: 'dashboard', settingsTab: 'help#feedback' }],
    ['timesheet', { route: 'calendar/edit' }],
    ['workbook', { route: 'calendar/edit' }],
    ['calendar/edit', { route: 'calendar/edit' }],
    ['calendar/week', { route: 'calendar' }],
    ['elements', { route: 'analytics' }],
    ['focus', { route: 'analytics' }],
    ['REPORTS', { route: 'reports' }],
    ['Projects/abc/edit', { route: 'projects/abc/edit' }],
    ['projects//abc/', { route: 'projects/abc' }],
    ['rhythm', { route: 'rhythm' }],
    ['leaderboard', { route: 'leaderboard' }],
    ['widget', { route: 'widget' }],
    ['', { route: 'dashboard' }],
    ['#///', { route: 'dashboard' }],
    ['nowhere/at/all', { route: 'dashboard' }],
  ])('%j → %j', (text, parsed) => {
    expect(newLookRoutes(text, false)).toEqual(parsed);
  });

  it.each([
    ['debug', false, 'dashboard'],
    ['debug', true, 'debug'],
    ['charts-lab', true, 'charts-lab'],
    ['candle-lab', false, 'dashboard'],
  ])('developer route %s with the switch %s → %s', (text, on, route) => {
    expect(newLookRoutes(text, on)).toEqual({ route });
  });

  it('reads the switch from the device, and takes anything that is not text as the dashboard', () => {
    localStorage.setItem('candle:devTools', '1');
    expect(newLookRoutes('debug')).toEqual({ route: 'debug' });
    localStorage.removeItem('candle:devTools');
    expect(newLookRoutes('debug')).toEqual({ route: 'dashboard' });
    expect(newLookRoutes({ route: 'reports' })).toEqual({ route: 'dashboard' });
    expect(routeHead('projects/abc')).toBe('projects');
  });
});
