// The calendar page's state: held by the shell while "calendar" or "calendar/edit" shows, so a
// visit to the workbook and back keeps the view and the day; never stored.
import { useCallback, useEffect, useState } from 'react';
import { addDaysToKey, todayKey, weekdayIndexMondayFirst } from '../../../services/dateKeys';

export const CALENDAR_VIEWS = ['Day', 'Week', 'List', 'Board'] as const;
export type CalendarView = (typeof CALENDAR_VIEWS)[number];

export interface CalendarState {
  view: CalendarView;
  date: string;
  project: string;
  query: string;
  filtersOpen: boolean;
  planOpen: boolean;
}

export type SetCalendarState = (next: CalendarState | ((current: CalendarState) => CalendarState)) => void;

export function initialCalendarState(today: string = todayKey()): CalendarState {
  return { view: 'Day', date: today, project: 'all', query: '', filtersOpen: false, planOpen: false };
}

/** Monday to Sunday around the day, whatever the profile's first day of week. */
export function weekOf(date: string): string[] {
  const monday = addDaysToKey(date, -weekdayIndexMondayFirst(date));
  return Array.from({ length: 7 }, (_, i) => addDaysToKey(monday, i));
}

/** The route host's hold on the page state: dropped when the calendar's routes are left. */
export function useCalendarRouteState(head: string): [CalendarState | null, SetCalendarState] {
  const [state, setState] = useState<CalendarState | null>(null);
  const onCalendar = head === 'calendar';
  useEffect(() => {
    if (!onCalendar) setState(null);
  }, [onCalendar]);
  const set = useCallback<SetCalendarState>(
    (next) => setState((held) => (typeof next === 'function' ? next(held ?? initialCalendarState()) : next)),
    [],
  );
  return [onCalendar ? state : null, set];
}
