// App usage: the icon lookups, the segments tracking writes and the summaries read from them.
import { invoke } from '../../platform';
import { type Row, USER_ID, isRow, rows, text, optText, num, optNum, orNull, present, defined } from './rows';

// The times and input intensity every app usage record carries.
export interface AppUsageTimes {
  duration: number;
  productive_time: number;
  idle_time: number;
  break_time: number;
  avg_intensity?: number;
  peak_intensity?: number;
}

export interface AppEntrySummary extends AppUsageTimes {
  project_id?: string;
  app_name: string;
  window_title?: string;
  icon_key?: string;
  open_count: number;
  category: string;
}

export interface AppEntry extends AppUsageTimes {
  id: string;
  user_id: string;
  project_id?: string;
  time_entry_id: string;
  app_name: string;
  window_title?: string;
  icon_key?: string;
  start_time: string;
  end_time?: string;
}

export interface ContextSwitchSummary {
  totalSwitches: number;
  avgPerDay: number;
  peakHour: number;
  peakHourLabel: string;
  peakDay: string;
  postMeetingSpike: { detected: boolean; avgSwitchesAfterMeeting: number; baselineSwitchesPerHour: number };
}

export async function getAppIconsDir(): Promise<string | null> {
  try {
    const reply = await invoke('get_app_icons_dir_local');
    return typeof reply === 'string' ? reply : null;
  } catch {
    return null;
  }
}

export async function getAppIconKey(input: { appName: string; exePath?: string | null }): Promise<string | null> {
  try {
    const reply = await invoke('get_app_icon_key_local', { userId: USER_ID, appName: input.appName, exePath: orNull(input.exePath) });
    return typeof reply === 'string' ? reply : null;
  } catch {
    return null;
  }
}

export interface AppSegment extends AppUsageTimes {
  time_entry_id: string;
  project_id?: string | null;
  app_name: string;
  window_title?: string | null;
  icon_key?: string | null;
  start_time: string;
  end_time?: string | null;
}

export async function insertAppEntry(segment: AppSegment): Promise<void> {
  await invoke('insert_app_entry_local', present({
    userId: USER_ID,
    timeEntryId: segment.time_entry_id,
    projectId: orNull(segment.project_id),
    appName: segment.app_name,
    windowTitle: orNull(segment.window_title),
    iconKey: orNull(segment.icon_key),
    startTime: segment.start_time,
    endTime: orNull(segment.end_time),
    duration: segment.duration,
    productiveTime: segment.productive_time,
    idleTime: segment.idle_time,
    breakTime: segment.break_time,
    avgIntensity: segment.avg_intensity,
    peakIntensity: segment.peak_intensity,
  }));
}

// The project and template filters both app usage reads take.
export interface AppUsageFilter {
  projectId?: string | null;
  templateId?: string | null;
  templateIsNull?: boolean;
}

// The filters as both reads send them, with the user they read for.
function filterArgs(query: AppUsageFilter) {
  return {
    userId: USER_ID,
    projectId: orNull(query.projectId),
    templateId: orNull(query.templateId),
    templateIsNull: query.templateIsNull ?? false,
  };
}

// The app and its times, as both the summary rows and the segments carry them.
function usageFields(row: Row) {
  return {
    app_name: text(row.app_name),
    window_title: optText(row.window_title),
    icon_key: optText(row.icon_key),
    duration: num(row.duration),
    productive_time: num(row.productive_time),
    idle_time: num(row.idle_time),
    break_time: num(row.break_time),
    avg_intensity: optNum(row.avg_intensity),
    peak_intensity: optNum(row.peak_intensity),
  };
}

export interface AppSummaryQuery extends AppUsageFilter {
  scope: string;
  groupByWindow: boolean;
  startDate?: string | null;
  endDate?: string | null;
}

export async function getAppEntriesSummary(query: AppSummaryQuery): Promise<AppEntrySummary[]> {
  const reply = await invoke('get_app_entries_summary_local', {
    ...filterArgs(query),
    scope: query.scope,
    groupByWindow: query.groupByWindow,
    startDate: orNull(query.startDate),
    endDate: orNull(query.endDate),
  });
  return rows(reply).map((row) =>
    defined({
      project_id: optText(row.project_id),
      ...usageFields(row),
      open_count: num(row.open_count),
      category: optText(row.category) ?? 'Uncategorized',
    }),
  );
}

export interface AppRangeQuery extends AppUsageFilter {
  startDate: string;
  endDate: string;
}

export async function getAppEntriesRange(query: AppRangeQuery): Promise<AppEntry[]> {
  const reply = await invoke('get_app_entries_range_local', {
    ...filterArgs(query),
    startDate: query.startDate,
    endDate: query.endDate,
  });
  return rows(reply).map((row) =>
    defined({
      id: text(row.id),
      user_id: text(row.user_id),
      project_id: optText(row.project_id),
      time_entry_id: text(row.time_entry_id),
      start_time: text(row.start_time),
      end_time: optText(row.end_time),
      ...usageFields(row),
    }),
  );
}

export interface AffinityQuery {
  appName: string;
  currentProjectId: string | null;
  excludeTimeEntryId: string | null;
  lookbackDays: number;
}

export interface AppProjectAffinity {
  appSecondsByProject: Array<{ projectId: string | null; seconds: number }>;
  currentProjectSeconds: number;
  lookbackDays: number;
}

export async function getAppProjectAffinity(query: AffinityQuery): Promise<AppProjectAffinity> {
  const reply = await invoke('get_app_project_affinity_local', { userId: USER_ID, ...query });
  // The command answers snake_case keys, as every native row does.
  const row = isRow(reply) ? reply : {};
  return {
    appSecondsByProject: rows(row.app_seconds_by_project).map((item) => ({
      projectId: optText(item.project_id) ?? null,
      seconds: num(item.seconds),
    })),
    currentProjectSeconds: num(row.current_project_seconds),
    lookbackDays: num(row.lookback_days, query.lookbackDays),
  };
}

export async function getContextSwitchSummary(query: AppRangeQuery, locale?: string): Promise<ContextSwitchSummary> {
  const segments = [...(await getAppEntriesRange(query))].sort((a, b) =>
    Date.parse(a.start_time) - Date.parse(b.start_time),
  );
  const byHour = new Array<number>(24).fill(0);
  const byDay = new Map<string, number>();
  let total = 0;
  for (let i = 1; i < segments.length; i++) {
    const prev = segments[i - 1]!;
    const seg = segments[i]!;
    if (seg.app_name === prev.app_name && (seg.window_title ?? '') === (prev.window_title ?? '')) continue;
    total += 1;
    const at = new Date(seg.start_time);
    byHour[at.getHours()] += 1;
    const day = `${at.getFullYear()}-${String(at.getMonth() + 1).padStart(2, '0')}-${String(at.getDate()).padStart(2, '0')}`;
    byDay.set(day, (byDay.get(day) ?? 0) + 1);
  }
  const midnight = (key: string) => {
    const [y, m, d] = key.split('-').map(Number);
    return new Date(y!, m! - 1, d!).getTime();
  };
  const days = Math.max(1, Math.round((midnight(query.endDate) - midnight(query.startDate)) / 86_400_000) + 1);
  let peakHour = 0;
  for (let h = 1; h < 24; h++) if (byHour[h]! > byHour[peakHour]!) peakHour = h;
  let peakDay = query.endDate;
  let peakCount = 0;
  for (const [day, count] of [...byDay.entries()].sort(([a], [b]) => (a < b ? -1 : 1))) {
    if (count > peakCount) {
      peakDay = day;
      peakCount = count;
    }
  }
  const hourText = (h: number) => new Date(2000, 0, 1, h).toLocaleTimeString(locale, { hour: 'numeric' });
  return {
    totalSwitches: total,
    avgPerDay: Math.round(total / days),
    peakHour,
    peakHourLabel: `${hourText(peakHour)} - ${hourText((peakHour + 1) % 24)}`,
    peakDay,
    postMeetingSpike: { detected: false, avgSwitchesAfterMeeting: 0, baselineSwitchesPerHour: 0 },
  };
}
