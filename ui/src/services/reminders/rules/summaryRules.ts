// The end-of-day summary and the weekly report: once a day or week, after the working day ends,
// while nothing is being tracked.

import { NotificationTemplates } from '../../notifications/notificationTemplates';
import { goalTotalText } from '../../coach/coachCopy';
import { localDateKey, workdayEndMinutes } from '../reminderRules';
import { DAILY_SUMMARY_KEY, readDay, WEEKLY_REPORT_KEY, writeDay } from '../reminderStorage';
import { dayStartMs, on, scheduleOf, type ReminderEntry, type RuleHost } from './ruleHost';

const DAY_NAMES = ['sunday', 'monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday'] as const;
const DEFAULT_END = 1080;

/** The instant a day's work ends: its schedule end when enabled, else 18:00; "00:00" is 23:59. */
export function workdayEndAt(schedule: unknown, day: string): number {
  const start = dayStartMs(day);
  const entry = scheduleOf(schedule)[DAY_NAMES[new Date(start).getDay()]!];
  const minutes = entry?.enabled ? workdayEndMinutes(entry.end, DEFAULT_END) : DEFAULT_END;
  return start + minutes * 60_000;
}

export function mondayOf(day: string): string {
  const date = new Date(dayStartMs(day));
  date.setDate(date.getDate() - ((date.getDay() + 6) % 7));
  return localDateKey(date);
}

/** The end of the week's last enabled workday (Friday when none is enabled). */
export function weekEndAt(schedule: unknown, monday: string): number {
  const week = scheduleOf(schedule);
  const base = new Date(dayStartMs(monday));
  for (let offset = 6; offset >= 0; offset--) {
    const date = new Date(base.getFullYear(), base.getMonth(), base.getDate() + offset);
    const entry = week[DAY_NAMES[date.getDay()]!];
    if (entry?.enabled) return date.getTime() + workdayEndMinutes(entry.end, DEFAULT_END) * 60_000;
  }
  return new Date(base.getFullYear(), base.getMonth(), base.getDate() + 4).getTime() + DEFAULT_END * 60_000;
}

export const entrySeconds = (e: ReminderEntry) => {
  const parts = Math.max(0, e.productive_time ?? 0) + Math.max(0, e.idle_time ?? 0) + Math.max(0, e.break_time ?? 0);
  return parts > 0 ? parts : Math.max(0, e.duration ?? 0);
};

const entryDay = (e: ReminderEntry) => {
  if (typeof e.date_local === 'string' && e.date_local) return e.date_local;
  const at = Date.parse(e.start_time);
  return Number.isFinite(at) ? localDateKey(new Date(at)) : null;
};

export function dailySummaryRule(host: RuleHost) {
  let inFlight = false;
  return async () => {
    const i = host.inputs();
    const day = i.totalsDay;
    const total = i.todaySeconds;
    if (i.isTracking || !on(i.profile?.daily_summary_enabled, true) || !day || total <= 0 || inFlight) return;
    if (readDay(host.storage, DAILY_SUMMARY_KEY) === day) return;
    if (host.clock.now() < workdayEndAt(i.profile?.work_schedule, day)) return;
    inFlight = true;
    try {
      const sent = await host.send({
        ruleId: 'daily-summary',
        template: NotificationTemplates.DAILY_SUMMARY(
          goalTotalText(total),
          Math.round((Math.max(0, i.productiveSeconds) / total) * 100),
          i.goalSeconds > 0 ? Math.round((total / i.goalSeconds) * 100) : null,
        ),
        enabled: true,
        throttleKey: `daily-summary:${day}`,
        throttleIntervalMs: 1000,
        surfacePolicy: 'prefer-in-app-when-frontmost',
      });
      if (sent) writeDay(host.storage, DAILY_SUMMARY_KEY, day);
    } finally {
      inFlight = false;
    }
  };
}

export function weeklyReportRule(host: RuleHost) {
  let inFlight = false;
  return async () => {
    const i = host.inputs();
    const day = i.totalsDay;
    if (i.isTracking || !on(i.profile?.weekly_report_enabled, false) || !day || inFlight) return;
    const monday = mondayOf(day);
    if (readDay(host.storage, WEEKLY_REPORT_KEY) === monday) return;
    if (host.clock.now() < weekEndAt(i.profile?.work_schedule, monday)) return;
    inFlight = true;
    try {
      let entries: ReminderEntry[];
      try {
        entries = await host.readEntries(monday, day);
      } catch {
        return;
      }
      const tracked = entries.reduce((sum, e) => sum + entrySeconds(e), 0);
      if (tracked <= 0) return;
      const days = new Set(entries.map(entryDay).filter((d): d is string => d !== null)).size;
      const weeklyGoal = typeof i.profile?.weekly_goal_hours === 'number' && i.profile.weekly_goal_hours > 0 ? i.profile.weekly_goal_hours : 0;
      const sent = await host.send({
        ruleId: 'weekly-report',
        template: NotificationTemplates.WEEKLY_REPORT(goalTotalText(tracked), days, weeklyGoal > 0 ? Math.round((tracked / (weeklyGoal * 3600)) * 100) : null),
        enabled: true,
        throttleKey: `weekly-report:${monday}`,
        throttleIntervalMs: 1000,
        surfacePolicy: 'prefer-in-app-when-frontmost',
      });
      if (sent) writeDay(host.storage, WEEKLY_REPORT_KEY, monday);
    } finally {
      inFlight = false;
    }
  };
}
