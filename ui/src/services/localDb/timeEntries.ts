// Time entries: their records, the tracking checkpoints and the day and range reads.
import { invoke } from '../../platform';
import { USER_ID, isRow, rows, text, optText, num, optNum, orNull, present, defined, type Row } from './rows';

export interface TimeEntry {
  id: string;
  user_id: string;
  project_id?: string;
  entry_type: string;
  date_local: string;
  start_time: string;
  end_time?: string;
  duration?: number;
  is_active: boolean;
  last_activity_at?: string;
  productive_time: number;
  idle_time: number;
  break_time: number;
  context_switches_count: number;
  template_id?: string;
  note?: string;
  tags?: unknown;
  created_at: string;
  updated_at: string;
  synced: number;
  sync_version: number;
}

function parseTags(value: unknown): unknown {
  if (value === null || value === undefined || value === '') return undefined;
  if (typeof value !== 'string') return value;
  try {
    return JSON.parse(value);
  } catch {
    // One damaged row must not make a whole list unreadable.
    return undefined;
  }
}

export function toTimeEntry(row: Row): TimeEntry {
  const productive = Math.max(0, num(row.productive_time));
  const idle = Math.max(0, num(row.idle_time));
  const brk = Math.max(0, num(row.break_time));
  const parts = productive + idle + brk;
  const stored = optNum(row.duration);
  return defined({
    id: text(row.id),
    user_id: text(row.user_id),
    project_id: optText(row.project_id),
    entry_type: optText(row.entry_type) ?? 'work',
    date_local: text(row.date_local),
    start_time: text(row.start_time),
    end_time: optText(row.end_time),
    duration: parts > 0 ? parts : stored !== undefined ? Math.max(0, stored) : undefined,
    is_active: Boolean(row.is_active),
    last_activity_at: optText(row.last_activity_at),
    productive_time: productive,
    idle_time: idle,
    break_time: brk,
    context_switches_count: num(row.context_switches_count),
    template_id: optText(row.template_id),
    note: optText(row.note),
    tags: parseTags(row.tags),
    created_at: text(row.created_at),
    updated_at: text(row.updated_at),
    synced: 0,
    sync_version: 1,
  });
}

export interface NewTimeEntry {
  project_id?: string | null;
  entry_type?: string;
  start_time: string;
  template_id?: string | null;
}

export interface TimeEntryFields {
  end_time?: string | null;
  duration?: number;
  productive_time?: number;
  idle_time?: number;
  break_time?: number;
  context_switches_count?: number;
  is_active?: boolean;
  last_activity_at?: string | null;
}

export interface InputCounters {
  left_clicks?: number;
  right_clicks?: number;
  middle_clicks?: number;
  total_clicks?: number;
  keystrokes?: number;
  scroll_count?: number;
  mouse_distance?: number;
  intensity?: number;
}

export async function createTimeEntry(entry: NewTimeEntry): Promise<TimeEntry> {
  const row = await invoke('create_time_entry_local', {
    userId: USER_ID,
    projectId: orNull(entry.project_id),
    entryType: entry.entry_type || 'work',
    startTime: entry.start_time,
    templateId: orNull(entry.template_id),
  });
  return toTimeEntry(isRow(row) ? row : {});
}

export async function updateTimeEntry(id: string, entry: TimeEntryFields): Promise<void> {
  await invoke('checkpoint_tracking_local', present({
    id,
    endTime: entry.end_time,
    duration: entry.duration,
    isActive: entry.is_active,
    productiveTime: entry.productive_time,
    idleTime: entry.idle_time,
    contextSwitchesCount: entry.context_switches_count,
    lastActivityAt: entry.last_activity_at,
  }));
}

export async function checkpointTracking(id: string, entry: TimeEntryFields, counters?: InputCounters): Promise<void> {
  await invoke('checkpoint_tracking_local', present({
    id,
    endTime: entry.end_time,
    duration: entry.duration,
    productiveTime: entry.productive_time,
    idleTime: entry.idle_time,
    breakTime: entry.break_time,
    contextSwitchesCount: entry.context_switches_count,
    isActive: entry.is_active,
    lastActivityAt: entry.last_activity_at,
    ...(counters
      ? {
          leftClicks: counters.left_clicks,
          rightClicks: counters.right_clicks,
          middleClicks: counters.middle_clicks,
          totalClicks: counters.total_clicks,
          keystrokes: counters.keystrokes,
          scrollCount: counters.scroll_count,
          mouseDistance: counters.mouse_distance,
          intensity: counters.intensity,
        }
      : {}),
  }));
}

export async function getTodayTimeEntries(): Promise<TimeEntry[]> {
  return rows(await invoke('get_today_time_entries_local', { userId: USER_ID })).map(toTimeEntry);
}

export async function getTimeEntriesRange(startDate: string, endDate: string): Promise<TimeEntry[]> {
  return rows(await invoke('get_time_entries_range_local', { userId: USER_ID, startDate, endDate })).map(toTimeEntry);
}

export async function getActiveTimeEntry(): Promise<TimeEntry | null> {
  const row = await invoke('get_active_time_entry_local', { userId: USER_ID });
  return isRow(row) ? toTimeEntry(row) : null;
}
