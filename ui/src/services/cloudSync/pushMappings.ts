// The wire format from the local snapshot's rows to the hosted tables. Pure: the pull and the
// native merge read the same hosted columns back.
import type { Row } from '../localDb/rows';

export interface MappingContext {
  authUserId: string;
  sessionEmail: string | null;
  generatedAt: string;
  /** Project rows carry client_id only when the hosted clients table exists. */
  cloudHasClients: boolean;
}

// ---- value conversions -------------------------------------------------------------------

/** A text with at least one non-blank character, untrimmed; else null. */
export const textOrNull = (value: unknown): string | null =>
  typeof value === 'string' && value.trim() !== '' ? value : null;

export const finiteOrNull = (value: unknown): number | null =>
  typeof value === 'number' && Number.isFinite(value) ? value : null;

export function flag(value: unknown): boolean {
  if (typeof value === 'boolean') return value;
  if (typeof value === 'number') return value !== 0;
  if (typeof value === 'string') return value === '1' || value.toLowerCase() === 'true';
  return false;
}

export function jsonOr(value: unknown, fallback: unknown): unknown {
  if (value === null || value === undefined) return fallback;
  if (typeof value !== 'string') return value;
  try {
    return JSON.parse(value);
  } catch {
    return fallback;
  }
}

export function jsonObject(value: unknown): Record<string, unknown> {
  const parsed = jsonOr(value, {});
  return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : {};
}

export function jsonArray(value: unknown): unknown[] {
  const parsed = jsonOr(value, []);
  return Array.isArray(parsed) ? parsed : [];
}

export const or = (value: unknown, fallback: unknown): unknown => (value === null || value === undefined ? fallback : value);

// ---- tables ------------------------------------------------------------------------------

export interface PushTable {
  entityType: string;
  table: string;
  onConflict: string;
  /** The columns of onConflict other than user_id: a row's key within the account. */
  keyColumns: string[];
}

/** The upsert targets after the profile, in push order. */
export const PUSH_TABLES: PushTable[] = [
  { entityType: 'onboarding_response', table: 'onboarding_responses', onConflict: 'user_id,question_key,onboarding_version', keyColumns: ['question_key', 'onboarding_version'] },
  { entityType: 'client', table: 'clients', onConflict: 'id', keyColumns: ['id'] },
  { entityType: 'project', table: 'projects', onConflict: 'id', keyColumns: ['id'] },
  { entityType: 'time_entry', table: 'time_entries', onConflict: 'id', keyColumns: ['id'] },
  { entityType: 'activity_entry', table: 'activity_entries', onConflict: 'user_id,time_entry_id', keyColumns: ['time_entry_id'] },
  { entityType: 'app_entry', table: 'app_entries', onConflict: 'id', keyColumns: ['id'] },
  { entityType: 'app_icon', table: 'app_icons', onConflict: 'user_id,app_name', keyColumns: ['app_name'] },
  { entityType: 'app_category', table: 'app_category_map', onConflict: 'user_id,app_name', keyColumns: ['app_name'] },
  { entityType: 'focus_template', table: 'focus_templates', onConflict: 'id', keyColumns: ['id'] },
  { entityType: 'autostart_rule', table: 'autostart_rules', onConflict: 'id', keyColumns: ['id'] },
];

export const PROFILE_GROUP = new Set(['profile', 'onboarding_response', 'privacy_consent']);

export interface DeleteTarget {
  table: string;
  /** The match column besides user_id; id unless the type is keyed by a natural key. */
  column: string;
}

export const DELETE_TARGETS: Record<string, DeleteTarget> = {
  client: { table: 'clients', column: 'id' },
  project: { table: 'projects', column: 'id' },
  time_entry: { table: 'time_entries', column: 'id' },
  activity_entry: { table: 'activity_entries', column: 'time_entry_id' },
  app_entry: { table: 'app_entries', column: 'id' },
  app_icon: { table: 'app_icons', column: 'app_name' },
  app_category: { table: 'app_category_map', column: 'app_name' },
  focus_template: { table: 'focus_templates', column: 'id' },
  autostart_rule: { table: 'autostart_rules', column: 'id' },
  privacy_consent: { table: 'privacy_consents', column: 'id' },
  onboarding_response: { table: 'onboarding_responses', column: 'id' },
};

/** A row's key: its id when that is a non-blank text, else its auth_user_id (the profile). */
export function rowKey(row: Row): string {
  const id = textOrNull(row.id);
  if (id !== null) return id;
  return typeof row.auth_user_id === 'string' ? row.auth_user_id : '';
}

/** The key of a hosted row within its table, from the non-user conflict columns. */
export const conflictKey = (table: PushTable, row: Row): string =>
  table.keyColumns.map((column) => String(row[column] ?? '')).join('\u0000');

// ---- row mappings ------------------------------------------------------------------------

function base(row: Row, ctx: MappingContext): Row {
  return {
    id: row.id,
    user_id: ctx.authUserId,
    created_at: textOrNull(row.created_at) ?? ctx.generatedAt,
    updated_at: textOrNull(row.updated_at) ?? ctx.generatedAt,
    deleted: false,
  };
}

const SETTINGS_LEFT_OUT = [
  'widget_coach_enabled',
  'schedule_reminder_enabled',
  'goal_pacing_alert_enabled',
  'project_check_in_interval_minutes',
  'project_check_in_choice_at',
];

/** One member per answer with a non-blank key; the value parsed, or its raw text. */
export function onboardingData(answers: Row[]): Record<string, unknown> {
  const data: Record<string, unknown> = {};
  for (const answer of answers) {
    const key = answer.question_key;
    if (typeof key !== 'string' || key.trim() === '') continue;
    const value = answer.response_value;
    data[key] = value === null || value === undefined ? null : jsonOr(value, value);
  }
  return data;
}

/** The newest qualifying consent by accepted_at in text order, or null. */
export function newestConsent(consents: Row[]): Row | null {
  let best: Row | null = null;
  for (const consent of consents) {
    if (textOrNull(consent.policy_version) === null || textOrNull(consent.accepted_at) === null) continue;
    if (!best || String(consent.accepted_at) > String(best.accepted_at)) best = consent;
  }
  if (!best) return null;
  return {
    policy_version: best.policy_version,
    accepted_at: best.accepted_at,
    consent_text_hash: best.consent_text_hash ?? null,
  };
}

export function mapProfile(profile: Row, answers: Row[], consents: Row[], ctx: MappingContext): Row {
  const data = onboardingData(answers);
  const settings: Row = { ...profile };
  for (const key of SETTINGS_LEFT_OUT) delete settings[key];
  const row: Row = {
    auth_user_id: ctx.authUserId,
    display_name: or(profile.display_name, null),
    email: or(profile.email, ctx.sessionEmail),
    avatar_url: or(profile.avatar_url, null),
    timezone: or(profile.timezone, null),
    work_schedule: jsonObject(profile.work_schedule),
    daily_goal_hours: finiteOrNull(profile.daily_goal_hours),
    notifications_enabled: flag(profile.notifications_enabled),
    idle_threshold_minutes: finiteOrNull(profile.idle_threshold_minutes),
    break_interval_minutes: finiteOrNull(profile.break_interval_minutes),
    data_retention_days: finiteOrNull(profile.data_retention_days),
    onboarding_completed: flag(profile.onboarding_completed) && Object.keys(data).length > 0,
    onboarding_data: data,
    privacy_consent_data: newestConsent(consents) ?? jsonObject(profile.privacy_consent_data),
    settings_data: settings,
    updated_at: textOrNull(profile.updated_at) ?? ctx.generatedAt,
    last_synced_at: ctx.generatedAt,
  };
  // The hosted profile has no last-writer guard: a device without answers (a fresh sign-in whose
  // profile was made here) would otherwise wipe the account's answers and completion.
  if (Object.keys(data).length === 0) {
    delete row.onboarding_completed;
    delete row.onboarding_data;
  }
  return row;
}

type Mapper = (row: Row, ctx: MappingContext) => Row;

const MAPPERS: Record<string, Mapper> = {
  onboarding_response: (r, ctx) => ({
    ...base(r, ctx),
    question_key: r.question_key,
    response_value: jsonOr(r.response_value, {}),
    onboarding_version: or(r.onboarding_version, 'v1'),
    answered_at: r.answered_at,
  }),
  client: (r, ctx) => {
    const rate = finiteOrNull(r.default_rate);
    return {
      ...base(r, ctx),
      name: r.name,
      contact_name: textOrNull(r.contact_name),
      email: textOrNull(r.email),
      notes: textOrNull(r.notes),
      default_rate: rate !== null && rate > 0 ? rate : null,
      status: r.status === 'archived' ? 'archived' : 'active',
      archived_at: textOrNull(r.archived_at),
    };
  },
  project: (r, ctx) => {
    const row: Row = {
      ...base(r, ctx),
      name: r.name,
      color: or(r.color, '#C77D4C'),
      description: or(r.description, null),
      icon: or(r.icon, null),
      billing_method: or(r.billing_method, 'none'),
      rate: or(r.rate, null),
      status: or(r.status, 'active'),
      archived_at: textOrNull(r.archived_at),
    };
    if (ctx.cloudHasClients) row.client_id = textOrNull(r.client_id);
    return row;
  },
  time_entry: (r, ctx) => ({
    ...base(r, ctx),
    project_id: or(r.project_id, null),
    entry_type: or(r.entry_type, 'work'),
    date_local: or(r.date_local, null),
    start_time: r.start_time,
    end_time: textOrNull(r.end_time),
    start_at: or(r.start_at, null),
    end_at: or(r.end_at, null),
    duration: or(r.duration, null),
    duration_ms: or(r.duration_ms, 0),
    is_active: flag(r.is_active),
    last_activity_at: textOrNull(r.last_activity_at),
    productive_time: or(r.productive_time, 0),
    idle_time: or(r.idle_time, 0),
    break_time: or(r.break_time, 0),
    productive_ms: or(r.productive_ms, 0),
    idle_ms: or(r.idle_ms, 0),
    break_ms: or(r.break_ms, 0),
    context_switches_count: or(r.context_switches_count, 0),
    template_id: or(r.template_id, null),
    note: or(r.note, null),
    tags: jsonArray(r.tags),
    status: or(r.status, null),
  }),
  activity_entry: (r, ctx) => ({
    ...base(r, ctx),
    // The local created_at is epoch milliseconds; it travels as created_at_ms.
    created_at: ctx.generatedAt,
    time_entry_id: r.time_entry_id,
    left_clicks: or(r.left_clicks, 0),
    right_clicks: or(r.right_clicks, 0),
    middle_clicks: or(r.middle_clicks, 0),
    total_clicks: or(r.total_clicks, 0),
    keystrokes: or(r.keystrokes, 0),
    scroll_count: or(r.scroll_count, 0),
    mouse_distance: or(r.mouse_distance, 0),
    avg_intensity: or(r.avg_intensity, null),
    peak_intensity: or(r.peak_intensity, null),
    created_at_ms: or(r.created_at, null),
  }),
  app_entry: (r, ctx) => ({
    ...base(r, ctx),
    time_entry_id: r.time_entry_id,
    project_id: or(r.project_id, null),
    app_name: r.app_name,
    window_title: or(r.window_title, null),
    icon_key: or(r.icon_key, null),
    start_time: r.start_time,
    end_time: textOrNull(r.end_time),
    duration: or(r.duration, 0),
    productive_time: or(r.productive_time, 0),
    idle_time: or(r.idle_time, 0),
    break_time: or(r.break_time, 0),
    avg_intensity: or(r.avg_intensity, null),
    peak_intensity: or(r.peak_intensity, null),
  }),
  app_icon: (r, ctx) => ({ ...base(r, ctx), app_name: r.app_name, icon_key: r.icon_key }),
  app_category: (r, ctx) => ({ ...base(r, ctx), app_name: r.app_name, category: r.category }),
  focus_template: (r, ctx) => ({
    ...base(r, ctx),
    name: r.name,
    template_type: r.template_type,
    work_minutes: or(r.work_minutes, null),
    break_minutes: or(r.break_minutes, null),
    description: or(r.description, null),
    short_label: or(r.short_label, null),
    color: or(r.color, null),
    is_default: flag(r.is_default),
  }),
  autostart_rule: (r, ctx) => ({
    ...base(r, ctx),
    app_name: r.app_name,
    exe_path: or(r.exe_path, null),
    trigger_enabled: flag(r.trigger_enabled),
  }),
};

/** The hosted row for one local row of a table type (not the profile). */
export function mapRow(entityType: string, row: Row, ctx: MappingContext): Row {
  const mapper = MAPPERS[entityType];
  if (!mapper) throw new Error(`no hosted mapping for ${entityType}`);
  return mapper(row, ctx);
}

/** Every parenthesised stretch as "(…)", then the first 300 characters. */
export function shortenFailure(text: string): string {
  return text.replace(/\([^)]*\)/g, '(…)').slice(0, 300);
}
