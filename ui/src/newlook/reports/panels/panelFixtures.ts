// Small session records for the panel tests: minutes as given, one active segment from the start.
import { dateKeyStartMs, parseHHMM } from '../../../services/dateKeys';
import type { AppMinutes, SessionRecord } from '../../../services/timeline/sessionAdapter';

export interface RecordSpec {
  id: string;
  date: string;
  start?: string;
  duration?: number;
  active?: number;
  idle?: number;
  projectId?: string;
  title?: string;
  note?: string;
  apps?: Array<Pick<AppMinutes, 'id' | 'name' | 'minutes'> & { iconKey?: string }>;
}

const clock = (minutes: number) => `${String(Math.floor(minutes / 60) % 24).padStart(2, '0')}:${String(Math.round(minutes % 60)).padStart(2, '0')}`;

export function record({ id, date, start = '09:00', duration = 60, active, idle, projectId = 'unassigned', title, note, apps = [] }: RecordSpec): SessionRecord {
  const from = parseHHMM(start);
  const activeMinutes = active ?? duration;
  const startMs = dateKeyStartMs(date) + from * 60_000;
  return {
    id,
    date,
    projectId,
    title: title ?? note ?? apps[0]?.name ?? 'Session',
    start,
    end: clock(from + duration),
    duration,
    active: activeMinutes,
    idle: idle ?? Math.max(0, duration - activeMinutes),
    break: 0,
    apps: apps.map((app) => ({ ...app, tracked: app.minutes })),
    segments: activeMinutes > 0 ? [{ start: from, minutes: activeMinutes, type: 'active' }] : [],
    note,
    entryId: id,
    entryType: 'work',
    isLive: false,
    startMs,
    endMs: startMs + duration * 60_000,
  };
}

export const projectRow = (id: string, name: string, color: string) => ({
  id, user_id: 'u', name, color, billing_method: 'none', status: 'active', created_at: '', updated_at: '',
});
