// The widget page's own words: its status, the callout that keeps the moments quiet, the hint
// over them and the "Right now" line, as pure rules over the live session.

export const HINT_START = 'Tap a moment. The candle says it on your desktop.';
export const HINT_ASKING = 'Asking the candle…';
export const TRY_UNREACHABLE_PAGE_LOG = '[NEW_LOOK] Make it speak did not reach the main window';

export interface LiveStatus {
  tracking: boolean;
  onBreak: boolean;
  project: string;
}

export function statusText(s: LiveStatus): string {
  if (s.onBreak) return 'On a break';
  return s.tracking ? `Tracking ${s.project}` : 'Not tracking';
}

export function statusTone(s: LiveStatus): 'break' | 'tracking' | 'off' {
  if (s.onBreak) return 'break';
  return s.tracking ? 'tracking' : 'off';
}

export function nowLine(s: LiveStatus): string {
  if (s.onBreak) return 'On a break. The candle calls you back when it ends.';
  return s.tracking ? `Counting on ${s.project}.` : 'Not tracking. Start here, or light the candle from the widget.';
}

export const chipTitle = (name: string, tracking: boolean) => (tracking ? `Switch to ${name}` : `Start on ${name}`);

export type Callout =
  | { kind: 'notifications'; text: string; button: string }
  | { kind: 'widget'; text: string; button: string };

/** Notifications off keep the candle quiet first; else a widget switched off cannot speak. */
export function calloutOf(notificationsOn: boolean, widgetOn: boolean): Callout | null {
  if (!notificationsOn) return { kind: 'notifications', text: 'Notifications are off, so the candle keeps quiet.', button: 'Open Notifications' };
  if (!widgetOn) return { kind: 'widget', text: 'The widget is switched off, so it cannot speak.', button: 'Show the widget' };
  return null;
}

export interface WeekRecord {
  date: string;
  active: number;
  idle: number;
  break: number;
}

/** This week's tracked seconds and distinct days, from its session records (minutes). */
export function weekTotals(records: readonly WeekRecord[]): { seconds: number; days: number } {
  const finite = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : 0);
  const minutes = records.reduce((sum, r) => sum + finite(r.active) + finite(r.idle) + finite(r.break), 0);
  return { seconds: Math.round(minutes * 60), days: new Set(records.map((r) => r.date)).size };
}
