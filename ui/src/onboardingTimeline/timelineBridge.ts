// The messages between the journey's recap and the timeline page it frames. Both windows share one
// origin; each side accepts only its peer's window on that origin, and every read checks the shape.
import type { SessionRecord } from '../services/timeline/sessionAdapter';
import type { TimelineRow } from '../services/timeline/dayTimeline';

export const READY_TYPE = 'zendaro-onboarding-timeline:ready';
export const DAY_TYPE = 'zendaro-onboarding-timeline:day';
export const SIZE_TYPE = 'zendaro-onboarding-timeline:size';
/** Sessions shorter than this are hidden when the parent names no bound (the dashboard's minute). */
export const DEFAULT_MIN_SESSION_MS = 60_000;
export const MAX_FRAME_HEIGHT = 2000;

export const framePath = '/src/onboarding-timeline.html';

export type FrameTheme = 'dark' | 'light';

export interface OnboardingDayProfile {
  work_schedule: unknown;
  time_format: string;
  daily_goal_hours: number;
  currency: string;
  display_name: string;
  email: string | null;
  first_day_of_week: string;
}

export interface OnboardingDay {
  today: string;
  records: SessionRecord[];
  rows: TimelineRow[];
  projects: unknown[];
  profile: OnboardingDayProfile;
  iconsDir: string | null;
  assetPrefix: string | null;
}

export interface DayMessage {
  type: typeof DAY_TYPE;
  day: OnboardingDay;
  theme: FrameTheme;
  minSessionMs: number;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

export function readTheme(value: unknown): FrameTheme {
  return value === 'dark' ? 'dark' : 'light';
}

export function readReady(data: unknown): boolean {
  return isObject(data) && data.type === READY_TYPE;
}

/** The content height, capped; none for a negative, missing or non-finite one. */
export function readSize(data: unknown): number | null {
  if (!isObject(data) || data.type !== SIZE_TYPE) return null;
  const { height } = data;
  if (typeof height !== 'number' || !Number.isFinite(height) || height < 0) return null;
  return Math.min(height, MAX_FRAME_HEIGHT);
}

export function readDay(data: unknown): DayMessage | null {
  if (!isObject(data) || data.type !== DAY_TYPE) return null;
  const { day } = data;
  if (!isObject(day)) return null;
  if (typeof day.today !== 'string' || !Array.isArray(day.records) || !Array.isArray(day.rows) || !Array.isArray(day.projects)) return null;
  if (!isObject(day.profile)) return null;
  const { minSessionMs } = data;
  return {
    type: DAY_TYPE,
    day: day as unknown as OnboardingDay,
    theme: readTheme(data.theme),
    minSessionMs: typeof minSessionMs === 'number' && Number.isFinite(minSessionMs) && minSessionMs >= 0 ? minSessionMs : DEFAULT_MIN_SESSION_MS,
  };
}

/** The event came from the expected window on the expected origin. */
export function fromPeer(event: Pick<MessageEvent, 'origin' | 'source'>, expectedOrigin: string, expectedWindow: unknown): boolean {
  return event.origin === expectedOrigin && event.source != null && event.source === expectedWindow;
}

export function assetAddress(prefix: string, path: string): string {
  return `${prefix}${encodeURIComponent(path)}`;
}

export const readyMessage = () => ({ type: READY_TYPE });
export const sizeMessage = (height: number) => ({ type: SIZE_TYPE, height });
export const dayMessage = (day: OnboardingDay, theme: FrameTheme, minSessionMs: number): DayMessage => ({ type: DAY_TYPE, day, theme, minSessionMs });
