// The last 7 days side by side: one card per day on a common hour scale, and what repeated.
import { addDaysToKey, dateKeyList, weekdayIndexMondayFirst } from '../dateKeys';
import type { SessionRecord } from '../timeline/sessionAdapter';
import { hourlyMinutesByDay } from '../../newlook/data/rangeAggregates';
import { dayFacts } from './dayFacts';
import { ROUNDING, TRACKED_DAY_MINUTES } from './rhythmConstants';
import { WEEKDAY_LONG, WEEKDAY_SHORT, dayLabel, rhythmWindowText } from './rhythmDates';
import { clockText, minutesOf, roundTo5 } from './rhythmMath';

export const WEEK_DAYS = 7;

export interface WeekDayCard {
  date: string;
  weekday: number;
  short: string;
  long: string;
  label: string;
  isToday: boolean;
  tracked: number;
  active: number;
  hours: number[];
  firstStart: number | null;
  lastEnd: number | null;
}

export interface WeekLine {
  icon: 'sunrise' | 'layers';
  text: string;
}

export interface WeekGlance {
  start: string;
  end: string;
  text: string;
  cards: WeekDayCard[];
  from: number;
  to: number;
  scale: number;
  trackedDays: number;
  lines: WeekLine[];
}

const DEFAULT_FROM = 9;
const DEFAULT_TO = 17;

export function weekGlance(records: readonly SessionRecord[], today: string): WeekGlance {
  const start = addDaysToKey(today, -(WEEK_DAYS - 1));
  const inside = records.filter((record) => record.date >= start && record.date <= today);
  const hoursByDay = hourlyMinutesByDay(inside);
  const cards: WeekDayCard[] = [];
  const openers: string[] = [];
  const openerNames = new Map<string, string>();
  for (const date of dateKeyList(start, today)) {
    const list = inside.filter((record) => record.date === date);
    const active = list.reduce((sum, record) => sum + minutesOf(record.active), 0);
    const weekday = weekdayIndexMondayFirst(date);
    const facts = active >= TRACKED_DAY_MINUTES - ROUNDING ? dayFacts(date, list) : null;
    if (facts?.opener?.appId) {
      openers.push(facts.opener.appId);
      openerNames.set(facts.opener.appId, facts.opener.appName ?? facts.opener.appId);
    }
    cards.push({
      date,
      weekday,
      short: WEEKDAY_SHORT[weekday]!,
      long: WEEKDAY_LONG[weekday]!,
      label: dayLabel(date),
      isToday: date === today,
      tracked: list.reduce((sum, record) => sum + minutesOf(record.duration), 0),
      active,
      hours: [...(hoursByDay.get(date) ?? new Array<number>(24).fill(0))],
      firstStart: facts ? facts.firstStart : null,
      lastEnd: facts ? facts.lastEnd : null,
    });
  }

  let firstHour = -1;
  let lastHour = -1;
  let top = 0;
  for (const card of cards) {
    card.hours.forEach((value, hour) => {
      if (!(value > 0)) return;
      if (firstHour < 0 || hour < firstHour) firstHour = hour;
      lastHour = Math.max(lastHour, hour);
      top = Math.max(top, value);
    });
  }
  const from = firstHour < 0 ? DEFAULT_FROM : Math.max(0, Math.min(8, Math.floor(firstHour / 2) * 2));
  const to = firstHour < 0 ? DEFAULT_TO : Math.min(24, Math.max(20, Math.ceil((lastHour + 1) / 2) * 2));
  const scale = Math.max(60, Math.ceil(top / 15) * 15);

  const tracked = cards.filter((card) => card.firstStart !== null);
  const lines: WeekLine[] = [];
  if (tracked.length >= 2) {
    const firsts = tracked.map((card) => card.firstStart!);
    const earliest = clockText(roundTo5(Math.min(...firsts)));
    const latest = clockText(roundTo5(Math.max(...firsts)));
    lines.push({
      icon: 'sunrise',
      text: earliest === latest ? `Every tracked day began at ${earliest}.` : `Your days began between ${earliest} and ${latest}.`,
    });
    const counts = new Map<string, number>();
    for (const id of openers) counts.set(id, (counts.get(id) ?? 0) + 1);
    let lead: { id: string; count: number } | null = null;
    for (const id of openers) if (!lead || counts.get(id)! > lead.count) lead = { id, count: counts.get(id)! };
    if (lead && lead.count >= 2) {
      lines.push({ icon: 'layers', text: `${openerNames.get(lead.id)} opened ${lead.count} of ${tracked.length} tracked days.` });
    }
  }
  return { start, end: today, text: rhythmWindowText(start, today), cards, from, to, scale, trackedDays: tracked.length, lines };
}
