// The work window of the Tracking tab: its times, span, slider rules and the goals it sets.

export interface WorkDay {
  enabled: boolean;
  start?: string;
  end?: string;
}

export type WorkSchedule = Record<string, WorkDay>;

export const WEEK_DAYS = ['monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday', 'sunday'] as const;

const DAY_MINUTES = 1440;
const DEFAULT_START = 540;
const DEFAULT_END = 1020;
export const SLIDER_STEP = 30;
export const LATEST_END = 1410;
export const SHORTEST_WINDOW = 60;

export function defaultWorkSchedule(): WorkSchedule {
  const schedule: WorkSchedule = {};
  for (const day of WEEK_DAYS) {
    schedule[day] =
      day === 'saturday' || day === 'sunday' ? { enabled: false } : { enabled: true, start: '09:00', end: '17:00' };
  }
  return schedule;
}

/** A profile's stored week (an object, or its JSON text); anything unreadable is the default week. */
export function scheduleOf(value: unknown): WorkSchedule {
  if (value && typeof value === 'object' && !Array.isArray(value)) return value as WorkSchedule;
  if (typeof value === 'string') {
    try {
      const parsed: unknown = JSON.parse(value);
      if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) return parsed as WorkSchedule;
    } catch {
      // Unreadable: the default week.
    }
  }
  return defaultWorkSchedule();
}

/** Minutes after midnight of "9:30", "09:30 PM"…; null when unreadable. Clamped to 0..1440. */
export function parseClockMinutes(text: string | undefined): number | null {
  const match = /^\s*(\d{1,2}):(\d{2})\s*([AaPp][Mm])?\s*$/.exec(text ?? '');
  if (!match) return null;
  let hours = Number(match[1]);
  const minutes = Number(match[2]);
  const meridiem = match[3]?.toUpperCase();
  if (meridiem === 'PM' && hours < 12) hours += 12;
  if (meridiem === 'AM' && hours === 12) hours = 0;
  return Math.min(DAY_MINUTES, Math.max(0, hours * 60 + minutes));
}

export function formatClock24(minutes: number): string {
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  return `${String(h).padStart(2, '0')}:${String(m).padStart(2, '0')}`;
}

export function formatClock(minutes: number, timeFormat: '12h' | '24h' | string): string {
  if (timeFormat === '24h') return formatClock24(minutes);
  const h = Math.floor(minutes / 60) % 24;
  const m = minutes % 60;
  const suffix = h < 12 ? 'AM' : 'PM';
  const shown = h % 12 === 0 ? 12 : h % 12;
  return `${shown}:${String(m).padStart(2, '0')} ${suffix}`;
}

export interface WorkWindow {
  start: number;
  end: number;
}

/** The first enabled day with both times, else the first day with both, else 09:00–17:00. */
export function workWindowOf(schedule: WorkSchedule | null | undefined): WorkWindow {
  const days = WEEK_DAYS.map((day) => schedule?.[day]).filter((d): d is WorkDay => !!d);
  const timed = (d: WorkDay) => typeof d.start === 'string' && typeof d.end === 'string';
  const day = days.find((d) => d.enabled && timed(d)) ?? days.find(timed);
  if (!day) return { start: DEFAULT_START, end: DEFAULT_END };
  const start = parseClockMinutes(day.start) ?? DEFAULT_START;
  const parsedEnd = parseClockMinutes(day.end) ?? DEFAULT_END;
  const end = parsedEnd > start ? parsedEnd : Math.min(DAY_MINUTES, start + 60);
  return { start, end };
}

/** Hours, to the nearest half hour (a quarter rounds up), within 0.5..24. */
export function spanHours({ start, end }: WorkWindow): number {
  const halves = Math.round(((end - start) / 60) * 2);
  return Math.min(24, Math.max(0.5, halves / 2));
}

export function snap(minutes: number): number {
  return Math.round(minutes / SLIDER_STEP) * SLIDER_STEP;
}

export function dragStart(window: WorkWindow, minutes: number): WorkWindow {
  return { start: Math.max(0, Math.min(snap(minutes), window.end - SHORTEST_WINDOW)), end: window.end };
}

export function dragEnd(window: WorkWindow, minutes: number): WorkWindow {
  return { start: window.start, end: Math.min(LATEST_END, Math.max(snap(minutes), window.start + SHORTEST_WINDOW)) };
}

export function dragBand(window: WorkWindow, pointer: number, grabOffset: number): WorkWindow {
  const length = window.end - window.start;
  const start = Math.max(0, Math.min(snap(pointer - grabOffset), LATEST_END - length));
  return { start, end: start + length };
}

/** A press on the bare track moves the nearer handle (the start on a tie). */
export function pressTrack(window: WorkWindow, minutes: number): WorkWindow {
  const toStart = Math.abs(minutes - window.start);
  const toEnd = Math.abs(minutes - window.end);
  return toStart <= toEnd ? dragStart(window, minutes) : dragEnd(window, minutes);
}

export function nudgeHandle(window: WorkWindow, handle: 'start' | 'end', direction: -1 | 1): WorkWindow {
  return handle === 'start'
    ? dragStart(window, window.start + direction * SLIDER_STEP)
    : dragEnd(window, window.end + direction * SLIDER_STEP);
}

/** Every enabled day takes the window's times. */
export function applyWindow(schedule: WorkSchedule, window: WorkWindow): WorkSchedule {
  const next: WorkSchedule = {};
  for (const [day, value] of Object.entries(schedule)) {
    next[day] = value.enabled ? { ...value, start: formatClock24(window.start), end: formatClock24(window.end) } : value;
  }
  return next;
}

/** Enabling gives the day the window; disabling keeps its times. */
export function toggleDay(schedule: WorkSchedule, day: string, window: WorkWindow): WorkSchedule {
  const current = schedule[day] ?? { enabled: false };
  const next = current.enabled
    ? { ...current, enabled: false }
    : { enabled: true, start: formatClock24(window.start), end: formatClock24(window.end) };
  return { ...schedule, [day]: next };
}

export function enabledDayCount(schedule: WorkSchedule | null | undefined): number {
  return WEEK_DAYS.filter((day) => schedule?.[day]?.enabled === true).length;
}

export interface Goals {
  daily: number;
  weekly: number;
  monthly: number;
}

export function goalsFor(daily: number, enabledDays: number): Goals {
  const weekly = Math.max(0, Math.round(daily * enabledDays));
  return { daily, weekly, monthly: Math.max(0, Math.round(weekly * 4)) };
}

function wholeOrOneDecimal(value: number): string {
  return Number.isInteger(value) ? String(value) : value.toFixed(1);
}

export function workDaysText(enabledDays: number, span: number, monthly: number): string {
  const days = `${enabledDays}${enabledDays === 1 ? ' day' : ' days'}`;
  return `${days} a week, ${wholeOrOneDecimal(span * enabledDays)}h in all, ${wholeOrOneDecimal(monthly)}h a month.`;
}

export function workWindowText(span: number): string {
  return `${span}h a day. Workday nudges and pace use it too.`;
}

/** The days in button order: Sunday first when the week starts on Sunday. */
export function dayButtons(firstDayOfWeek: 'Mon' | 'Sun'): readonly string[] {
  return firstDayOfWeek === 'Sun' ? ['sunday', ...WEEK_DAYS.slice(0, 6)] : WEEK_DAYS;
}
