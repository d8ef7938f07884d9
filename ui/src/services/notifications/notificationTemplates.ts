// The texts of every desktop notification the reminder rules send, and the record types both
// sides of the notification commands share.

export type NotificationType = 'info' | 'success' | 'warning' | 'error' | 'progress';

export interface NotificationAction {
  id: string;
  label: string;
}

/** One notification record, as the native commands read and answer it. */
export interface NotificationConfig {
  id: string;
  title: string;
  message: string;
  notificationType: NotificationType;
  icon?: string | null;
  sound: boolean;
  persistent: boolean;
  actions: NotificationAction[];
  progress?: number | null;
  timeoutMs?: number | null;
}

export interface NotificationResult {
  success: boolean;
  notificationId: string;
  error: string | null;
}

export interface NotificationTemplate {
  title: string;
  message: string;
  type: NotificationType;
  sound?: boolean;
  actions?: NotificationAction[];
}

/** "1 minute", "2 minutes", "0 minutes". */
export function countPhrase(n: number, unit: string): string {
  return `${n} ${unit}${n === 1 ? '' : 's'}`;
}

/** Seconds under two minutes, else whole minutes. */
export function secondsPhrase(seconds: number): string {
  if (seconds < 120) return countPhrase(Math.max(0, Math.round(seconds)), 'second');
  return countPhrase(Math.floor(seconds / 60), 'minute');
}

const startBreak: NotificationAction = { id: 'idle-start-break', label: 'Start break' };

export const NotificationTemplates = {
  IDLE_THRESHOLD_HIT: (seconds: number): NotificationTemplate => ({
    title: 'Still there?',
    message: `No activity for ${secondsPhrase(seconds)}.`,
    type: 'warning',
    sound: true,
    actions: [startBreak],
  }),
  EXTENDED_IDLE: (seconds: number): NotificationTemplate => ({
    title: 'Away for a while',
    message: `No activity for ${countPhrase(Math.floor(seconds / 60), 'minute')}.`,
    type: 'info',
    sound: true,
    actions: [startBreak],
  }),
  BREAK_STARTED: (minutes: number): NotificationTemplate => ({
    title: 'Break started',
    message: `${countPhrase(minutes, 'minute')}. The candle waits.`,
    type: 'info',
    sound: true,
    actions: [
      { id: 'break-keep-working', label: 'Keep working' },
      { id: 'break-ok', label: 'OK' },
    ],
  }),
  BREAK_ENDING: (): NotificationTemplate => ({
    title: "Break's over",
    message: "Back to it when you're ready.",
    type: 'success',
    sound: true,
    actions: [
      { id: 'break-extend', label: 'Extend 10 min' },
      { id: 'break-continue', label: 'Continue' },
    ],
  }),
  BREAK_REMINDER: (minutes: number): NotificationTemplate => ({
    title: 'Time for a break?',
    message: `${countPhrase(minutes, 'minute')} in this session. A short reset helps.`,
    type: 'info',
    sound: true,
    actions: [startBreak, { id: 'break-keep-working', label: 'Keep going' }],
  }),
  FOCUS_SESSION_START: (minutes: number): NotificationTemplate => ({
    title: 'Focus session started',
    message: `${countPhrase(minutes, 'minute')}. One thing at a time.`,
    type: 'info',
    sound: true,
  }),
  FOCUS_SESSION_COMPLETE: (): NotificationTemplate => ({
    title: 'Focus session complete',
    message: 'A full session, start to finish.',
    type: 'success',
    sound: true,
  }),
  DAILY_GOAL_50_PERCENT: (): NotificationTemplate => ({
    title: 'Halfway there',
    message: "Half of today's goal is done.",
    type: 'success',
    sound: false,
  }),
  DAILY_GOAL_ACHIEVED: (): NotificationTemplate => ({
    title: 'Daily goal reached',
    message: "That's today's goal. Well done.",
    type: 'success',
    sound: true,
  }),
  DAILY_GOAL_EXCEEDED: (percentOver: number): NotificationTemplate => ({
    title: 'Past your goal',
    message: `${percentOver}% over today's goal. Leave some for tomorrow.`,
    type: 'success',
    sound: true,
  }),
  SCHEDULE_NOT_TRACKING: (): NotificationTemplate => ({
    title: "Zuzive's still unlit",
    message: "Your workday started. Light it when you're ready.",
    type: 'info',
    sound: false,
  }),
  GOAL_PACING_BEHIND: (): NotificationTemplate => ({
    title: 'Pacing check',
    message: 'A bit behind today. No rush.',
    type: 'info',
    sound: false,
  }),
  DAILY_SUMMARY: (total: string, productivePercent: number, goalPercent: number | null): NotificationTemplate => ({
    title: 'Your day',
    message:
      goalPercent === null || goalPercent === undefined
        ? `${total} tracked · ${productivePercent}% productive.`
        : `${total} tracked · ${productivePercent}% productive · ${goalPercent}% of your goal.`,
    type: 'info',
    sound: false,
  }),
  WEEKLY_REPORT: (total: string, activeDays: number, goalPercent: number | null): NotificationTemplate => ({
    title: 'Your week',
    message:
      goalPercent === null || goalPercent === undefined
        ? `${total} across ${countPhrase(activeDays, 'day')} this week.`
        : `${total} across ${countPhrase(activeDays, 'day')} · ${goalPercent}% of your weekly goal.`,
    type: 'info',
    sound: false,
  }),
  HIGH_PRODUCTIVITY_STREAK: (hours: number): NotificationTemplate => ({
    title: 'A long, focused stretch',
    message: `${countPhrase(hours, 'hour')} of steady focus. Take a breath.`,
    type: 'success',
    sound: false,
  }),
  LOW_PRODUCTIVITY_WARNING: (): NotificationTemplate => ({
    title: 'A slower stretch',
    message: 'Less focus than usual. A focus session can help.',
    type: 'warning',
    sound: false,
    actions: [
      { id: 'start-focus', label: 'Start a focus session' },
      { id: 'tips', label: 'See tips' },
    ],
  }),
  SYNC_COMPLETE: (): NotificationTemplate => ({
    title: 'Synced',
    message: 'Your time is saved to your account.',
    type: 'success',
    sound: false,
  }),
  SYNC_ERROR: (): NotificationTemplate => ({
    title: "Couldn't sync",
    message: 'Check your connection. Everything is safe on this device.',
    type: 'error',
    sound: true,
    actions: [{ id: 'retry', label: 'Try again' }],
  }),
  UPDATE_AVAILABLE: (version: string): NotificationTemplate => ({
    title: `Zendaro ${version} is out`,
    message: 'Update when it suits you.',
    type: 'info',
    sound: false,
    actions: [
      { id: 'update', label: 'Update now' },
      { id: 'later', label: 'Later' },
    ],
  }),
  PROJECT_CHECKIN: (projectName: string, minutes: number): NotificationTemplate => ({
    title: `Still on ${projectName}?`,
    message: `${minutes} min in. Quick check-in.`,
    type: 'info',
    sound: false,
    actions: [
      { id: 'checkin-yes', label: 'Yes' },
      { id: 'checkin-switch', label: 'Switch' },
      { id: 'checkin-note', label: '+ Note' },
    ],
  }),
};

export type NotificationTemplateKey = keyof typeof NotificationTemplates;
