// Local calendar days, date ranges and clock texts: the one place they are made, so every page
// shows time the same way. Everything is in the machine's local time zone.

export type TimeFormat = '12h' | '24h';

export interface DateRange {
  startKey: string;
  endKey: string;
  label: string;
  shortLabel: string;
}

const MS_PER_DAY = 86_400_000;
const EN_DASH = '\u2013';

const pad2 = (n: number) => String(n).padStart(2, '0');

export function toDateKey(date: Date): string {
  return `${String(date.getFullYear()).padStart(4, '0')}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

function keyParts(key: string): [number, number, number] {
  const [y, m, d] = key.split('-').map((part) => Number(part));
  return [y ?? NaN, m ?? NaN, d ?? NaN];
}

function localDate(key: string, hour: number): Date {
  const [y, m, d] = keyParts(key);
  const date = new Date(y, m - 1, d, hour, 0, 0, 0);
  // Years below 100 would otherwise be read as 19xx.
  if (y >= 0 && y < 100) date.setFullYear(y);
  return date;
}

export function dateKeyToDate(key: string): Date {
  return localDate(key, 0);
}

export function addDays(date: Date, n: number): Date {
  const copy = new Date(date.getTime());
  copy.setDate(copy.getDate() + n);
  return copy;
}

function startOfToday(now: Date = new Date()): Date {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate());
}

/** Whole calendar days between two local midnights, daylight-saving hours rounded away. */
function daysBetween(startKey: string, endKey: string): number {
  return Math.round((dateKeyToDate(endKey).getTime() - dateKeyToDate(startKey).getTime()) / MS_PER_DAY);
}

export function resolveDateRange(preset: string, customStart?: string, customEnd?: string, now: Date = new Date()): DateRange {
  const today = startOfToday(now);
  if (preset === 'custom' && customStart && customEnd) {
    const [startKey, endKey] = customStart <= customEnd ? [customStart, customEnd] : [customEnd, customStart];
    return { startKey, endKey, label: `${startKey} to ${endKey}`, shortLabel: 'Custom' };
  }
  if (preset === 'month') {
    const first = new Date(today.getFullYear(), today.getMonth(), 1);
    return { startKey: toDateKey(first), endKey: toDateKey(today), label: 'This Month', shortLabel: 'month' };
  }
  if (preset === 'year') {
    const first = new Date(today.getFullYear(), 0, 1);
    return { startKey: toDateKey(first), endKey: toDateKey(today), label: 'This Year', shortLabel: 'year' };
  }
  const monday = addDays(today, -((today.getDay() + 6) % 7));
  return { startKey: toDateKey(monday), endKey: toDateKey(addDays(monday, 6)), label: 'This Week', shortLabel: 'week' };
}

export function previousDateRange(range: DateRange): DateRange {
  const length = Math.max(1, daysBetween(range.startKey, range.endKey) + 1);
  const endKey = addDaysToKey(range.startKey, -1);
  const startKey = addDaysToKey(endKey, -(length - 1));
  return { startKey, endKey, label: 'Previous range', shortLabel: 'previous' };
}

export function dateKeysBetween(startKey: string, endKey: string): string[] {
  const count = Math.max(1, daysBetween(startKey, endKey) + 1);
  return Array.from({ length: count }, (_, i) => addDaysToKey(startKey, i));
}

export function formatDateKey(value: Date | number): string {
  return toDateKey(typeof value === 'number' ? new Date(value) : value);
}

export function todayKey(now: Date | number = new Date()): string {
  return formatDateKey(now);
}

export function dateKeyNoon(key: string): Date {
  return localDate(key, 12);
}

/** From noon, so a daylight-saving change never moves the day. */
export function addDaysToKey(key: string, n: number): string {
  return toDateKey(addDays(dateKeyNoon(key), n));
}

export function weekdayIndexMondayFirst(key: string): number {
  return (dateKeyNoon(key).getDay() + 6) % 7;
}

export function dateKeyStartMs(key: string): number {
  return dateKeyToDate(key).getTime();
}

export function formatHHMM(value: Date | number): string {
  const date = typeof value === 'number' ? new Date(value) : value;
  return `${pad2(date.getHours())}:${pad2(date.getMinutes())}`;
}

export function minutesSinceDayStart(ms: number, key: string): number {
  return (ms - dateKeyStartMs(key)) / 60_000;
}

export function dateKeyList(startKey: string, endKey: string): string[] {
  if (startKey > endKey) return [];
  const keys: string[] = [];
  for (let key = startKey; key <= endKey; key = addDaysToKey(key, 1)) keys.push(key);
  return keys;
}

export function normalizeTimeFormat(value: unknown): TimeFormat {
  return value === '24h' ? '24h' : '12h';
}

export function parseHHMM(text: string): number {
  const [h, m] = String(text ?? '').split(':');
  const hours = Number.parseInt(h ?? '', 10);
  const minutes = Number.parseInt(m ?? '', 10);
  return (Number.isFinite(hours) ? hours : 0) * 60 + (Number.isFinite(minutes) ? minutes : 0);
}

function wholeMinutes(minutes: number): number {
  const value = Number.isFinite(minutes) && minutes > 0 ? minutes : 0;
  return Math.floor(value + 1e-6) % 1440;
}

interface Clock {
  hour24: number;
  minute: number;
}

function clockOf(minutes: number): Clock {
  const total = wholeMinutes(minutes);
  return { hour24: Math.floor(total / 60), minute: total % 60 };
}

function twelveHour({ hour24, minute }: Clock): { text: string; suffix: 'AM' | 'PM' } {
  const hour = hour24 % 12 === 0 ? 12 : hour24 % 12;
  return { text: `${hour}:${pad2(minute)}`, suffix: hour24 < 12 ? 'AM' : 'PM' };
}

export function formatClockMinutes(minutes: number, format: unknown): string {
  const clock = clockOf(minutes);
  if (normalizeTimeFormat(format) === '24h') return `${pad2(clock.hour24)}:${pad2(clock.minute)}`;
  const { text, suffix } = twelveHour(clock);
  return `${text} ${suffix}`;
}

const CLOCK_TEXT = /^(\d{1,2}):(\d{2})$/;

export function formatClockText(text: string, format: unknown): string {
  if (normalizeTimeFormat(format) === '24h') return text;
  if (!CLOCK_TEXT.test(text)) return text;
  return formatClockMinutes(parseHHMM(text), '12h');
}

export function formatMinutesRange(startMinutes: number, endMinutes: number, format: unknown): string {
  if (normalizeTimeFormat(format) === '24h') {
    return `${formatClockMinutes(startMinutes, '24h')}${EN_DASH}${formatClockMinutes(endMinutes, '24h')}`;
  }
  const start = twelveHour(clockOf(startMinutes));
  const end = twelveHour(clockOf(endMinutes));
  if (start.suffix === end.suffix) return `${start.text}${EN_DASH}${end.text} ${end.suffix}`;
  return `${start.text} ${start.suffix}${EN_DASH}${end.text} ${end.suffix}`;
}

export function formatClockTextRange(startText: string, endText: string, format: unknown): string {
  if (normalizeTimeFormat(format) === '24h') return `${startText}${EN_DASH}${endText}`;
  return formatMinutesRange(parseHHMM(startText), parseHHMM(endText), '12h');
}

export function formatTimeOfDay(value: Date | number, format: unknown): string {
  return formatClockText(formatHHMM(value), format);
}

export function formatHourLabel(hour: number, format: unknown): string {
  if (normalizeTimeFormat(format) === '24h') return hour === 24 ? '24:00' : `${pad2(hour)}:00`;
  const h = ((Math.floor(hour) % 24) + 24) % 24;
  return `${h % 12 === 0 ? 12 : h % 12} ${h < 12 ? 'AM' : 'PM'}`;
}

export function formatHourTick(hour: number, format: unknown): string {
  const rounded = Math.round(hour);
  if (normalizeTimeFormat(format) === '24h') return rounded === 24 ? '24' : pad2(((rounded % 24) + 24) % 24);
  const h = ((rounded % 24) + 24) % 24;
  return `${h % 12 === 0 ? 12 : h % 12}${h < 12 ? 'a' : 'p'}`;
}

export function formatHourRange(startHour: number, endHour: number, format: unknown): string {
  if (normalizeTimeFormat(format) === '24h') {
    return `${formatHourLabel(startHour, '24h')}${EN_DASH}${formatHourLabel(endHour, '24h')}`;
  }
  return formatMinutesRange(startHour * 60, endHour * 60, '12h');
}

// A time of one or two hour digits (0..24) and two minute digits, with no digit or colon touching
// it; optionally a second one after an en dash with at most one white-space character each side.
const TIME = String.raw`(?<![\d:])([01]?\d|2[0-4]):([0-5]\d)(?![\d:])`;
const TIME_OR_RANGE = new RegExp(`${TIME}(?:(\\s?)${EN_DASH}(\\s?)${TIME})?`, 'g');

export function reformatTimesInText(text: string, format: unknown): string {
  if (!text || normalizeTimeFormat(format) === '24h') return text;
  return text.replace(TIME_OR_RANGE, (_match, h1: string, m1: string, _s1, _s2, h2?: string, m2?: string) => {
    const start = Number(h1) * 60 + Number(m1);
    if (h2 !== undefined && m2 !== undefined) return formatMinutesRange(start, Number(h2) * 60 + Number(m2), '12h');
    return formatClockMinutes(start, '12h');
  });
}
