// The three reminders of the working hours: the day started but nothing is lit, behind today's
// pace, and the gentle not-tracking nudge. Each runs at most once at a time.

import { NotificationTemplates } from '../../notifications/notificationTemplates';
import { coachActions } from '../../coach/buildCoachMoment';
import { coachCopy } from '../../coach/coachCopy';
import {
  bumpNudgeLedger,
  evaluateGoalPacing,
  evaluateNotTrackingNudge,
  evaluateScheduleNotTracking,
  localDateKey,
  morningCutoffMinutes,
  scheduleWindowFor,
  trackedBeforeCutoff,
} from '../reminderRules';
import { readDay, readLedger, reminderKey, writeDay, writeLedger } from '../reminderStorage';
import { dayStartMs, on, scheduleOf, type RuleHost } from './ruleHost';

export interface WorkHoursStamps {
  appStartedAt(): number;
  lastTrackingChange(): number;
}

export function workHoursRules(host: RuleHost, stamps: WorkHoursStamps) {
  const inFlight = { schedule: false, pacing: false, nudge: false };
  let cutoffCache: { day: string; seconds: number } | null = null;

  const base = () => {
    const i = host.inputs();
    const now = host.clock.now();
    return {
      i,
      now,
      date: new Date(now),
      profileId: i.profile!.id,
      schedule: scheduleOf(i.profile?.work_schedule),
      msSinceBoot: now - stamps.appStartedAt(),
      msSinceTrackingChange: now - stamps.lastTrackingChange(),
    };
  };

  const beforeCutoff = async (date: Date, schedule: ReturnType<typeof scheduleOf>): Promise<number> => {
    const day = localDateKey(date);
    if (cutoffCache?.day === day) return cutoffCache.seconds;
    const cutoffMs = dayStartMs(day) + morningCutoffMinutes(scheduleWindowFor(schedule, date)) * 60_000;
    let seconds = 0;
    try {
      seconds = trackedBeforeCutoff(await host.readEntries(day, day), cutoffMs);
    } catch {
      seconds = 0;
    }
    cutoffCache = { day, seconds };
    return seconds;
  };

  const schedule = async () => {
    const b = base();
    if (!on(b.i.profile?.schedule_reminder_enabled, true)) return;
    const scheduleKey = reminderKey(b.profileId, 'schedule');
    const input = {
      now: b.date,
      schedule: b.schedule,
      isTracking: b.i.isTracking,
      totalTrackedSeconds: b.i.todaySeconds,
      totalsDate: b.i.totalsDay ?? undefined,
      lastSentDateKey: readDay(host.storage, scheduleKey),
      msSinceBoot: b.msSinceBoot,
      userPresent: await host.present(),
      msSinceTrackingChange: b.msSinceTrackingChange,
    };
    let verdict = evaluateScheduleNotTracking(input);
    if (!verdict.due && verdict.reason === 'already-tracked') {
      verdict = evaluateScheduleNotTracking({ ...input, trackedBeforeCutoffSeconds: await beforeCutoff(b.date, b.schedule) });
    }
    if (!verdict.due) return;
    const day = verdict.dateKey;
    const sent = await host.send({
      ruleId: 'schedule-not-tracking',
      template: NotificationTemplates.SCHEDULE_NOT_TRACKING(),
      enabled: true,
      throttleKey: `schedule-not-tracking:${day}`,
      throttleIntervalMs: 1000,
      surfacePolicy: 'widget-first',
      widget: { priority: 'coach', text: host.line('schedule-not-tracking'), actions: [], ttlMs: 20_000 },
    });
    if (!sent) return;
    writeDay(host.storage, scheduleKey, day);
    const ledger = readLedger(host.storage, b.profileId);
    writeLedger(host.storage, b.profileId, { dateKey: day, count: ledger?.dateKey === day ? ledger.count : 0, lastSentAtMs: host.clock.now() });
    host.track({ event: 'reminder_fired', rule: 'schedule_not_tracking' });
  };

  const pacing = async () => {
    const b = base();
    if (!on(b.i.profile?.goal_pacing_alert_enabled, true)) return;
    const pacingKey = reminderKey(b.profileId, 'pacing');
    const verdict = evaluateGoalPacing({
      now: b.date,
      schedule: b.schedule,
      goalSeconds: b.i.goalSeconds,
      totalTrackedSeconds: b.i.todaySeconds,
      totalsDate: b.i.totalsDay ?? undefined,
      isTracking: b.i.isTracking,
      isBreakSession: b.i.onBreak,
      activityStatus: b.i.activityStatus,
      lastSentDateKey: readDay(host.storage, pacingKey),
      msSinceBoot: b.msSinceBoot,
      userPresent: await host.present(),
    });
    if (!verdict.due) return;
    const sent = await host.send({
      ruleId: 'goal-pacing-behind',
      template: NotificationTemplates.GOAL_PACING_BEHIND(),
      enabled: true,
      throttleKey: `goal-pacing-behind:${verdict.dateKey}`,
      throttleIntervalMs: 1000,
      surfacePolicy: 'widget-first',
      widget: { priority: 'coach', text: host.line('pacing-behind'), actions: [], ttlMs: 20_000 },
    });
    if (!sent) return;
    writeDay(host.storage, pacingKey, verdict.dateKey);
    host.track({ event: 'reminder_fired', rule: 'goal_pacing_behind' });
  };

  const nudge = async () => {
    if (!host.momentAllowed('not-tracking')) return;
    const b = base();
    const ledger = readLedger(host.storage, b.profileId);
    const verdict = evaluateNotTrackingNudge({
      now: b.date,
      schedule: b.schedule,
      isTracking: b.i.isTracking,
      userPresent: await host.present(),
      msSinceTrackingChange: b.msSinceTrackingChange,
      ledger,
    });
    if (!verdict.due) return;
    const offered = coachActions.notTracking.map((a) => a.id);
    const sent = await host.send({
      ruleId: 'not-tracking-nudge',
      template: { title: 'Not tracking', message: coachCopy['not-tracking-nudge'][0]!, type: 'info', sound: false, actions: [{ id: 'nudge-start', label: 'Start' }] },
      enabled: true,
      throttleKey: `not-tracking-nudge:${verdict.dateKey}`,
      throttleIntervalMs: 60_000,
      surfacePolicy: 'widget-only',
      widget: {
        priority: 'coach',
        text: host.line('not-tracking-nudge'),
        actions: coachActions.notTracking.map((a) => ({ ...a })),
        ttlMs: 30_000,
        moment: 'not-tracking',
        onAction: (actionId) => host.coachAction(actionId, offered),
      },
    });
    if (!sent) return;
    writeLedger(host.storage, b.profileId, bumpNudgeLedger(ledger, verdict.dateKey, host.clock.now()));
    writeDay(host.storage, reminderKey(b.profileId, 'schedule'), verdict.dateKey);
    host.track({ event: 'reminder_fired', rule: 'not_tracking_nudge' });
  };

  const guarded = (name: keyof typeof inFlight, run: () => Promise<void>) => async () => {
    if (inFlight[name]) return;
    inFlight[name] = true;
    try {
      await run();
    } finally {
      inFlight[name] = false;
    }
  };

  const runs = { schedule: guarded('schedule', schedule), pacing: guarded('pacing', pacing), nudge: guarded('nudge', nudge) };
  /** One pass in order; each needs the main window, a profile, the master switch and readiness. */
  return async () => {
    const i = host.inputs();
    if (!i.main || !i.profile || i.profile.notifications_enabled === false || !i.ready) return;
    await runs.schedule();
    await runs.pacing();
    await runs.nudge();
  };
}
