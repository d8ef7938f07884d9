// One row builder per hosted table, shaped like the push writes them, with each table's conflict
// target and soft-delete match.
import { randomUUID } from 'node:crypto';

const base = (userId, id, stamp) => ({
  id,
  user_id: userId,
  created_at: stamp,
  updated_at: stamp,
  deleted: false,
});

export const syncTables = [
  {
    table: 'onboarding_responses', onConflict: 'user_id,question_key,onboarding_version', key: 'id',
    row: (u, id, t, n) => ({ ...base(u, id, t), question_key: `q${n}`, response_value: { pick: n },
      onboarding_version: 'v1', answered_at: t }),
  },
  {
    table: 'clients', onConflict: 'id', key: 'id',
    row: (u, id, t, n) => ({ ...base(u, id, t), name: `Client ${n}`, contact_name: null,
      email: null, notes: null, default_rate: 80.5, status: 'active', archived_at: null }),
  },
  {
    table: 'projects', onConflict: 'id', key: 'id',
    row: (u, id, t, n) => ({ ...base(u, id, t), name: `Project ${n}`, color: '#C77D4C',
      description: null, icon: null, billing_method: 'hourly', rate: 90, status: 'active',
      archived_at: null, client_id: null }),
  },
  {
    table: 'focus_templates', onConflict: 'id', key: 'id',
    row: (u, id, t, n) => ({ ...base(u, id, t), name: `Focus ${n}`, template_type: 'pomodoro',
      work_minutes: 25, break_minutes: 5, description: null, short_label: 'P', color: null,
      is_default: n === 0 }),
  },
  {
    table: 'autostart_rules', onConflict: 'id', key: 'id',
    row: (u, id, t, n) => ({ ...base(u, id, t), app_name: `App ${n}`, exe_path: '/usr/bin/app',
      trigger_enabled: true }),
  },
  {
    table: 'time_entries', onConflict: 'id', key: 'id',
    row: (u, id, t, n) => ({ ...base(u, id, t), project_id: null, entry_type: 'work',
      date_local: '2026-01-05', start_time: '2026-01-05T09:00:00.000Z', end_time: null,
      start_at: 1767603600000 + n, end_at: null, duration: 60, duration_ms: 60000,
      is_active: false, last_activity_at: null, productive_time: 50, idle_time: 10, break_time: 0,
      productive_ms: 50000, idle_ms: 10000, break_ms: 0, context_switches_count: 2,
      template_id: null, note: `note ${n}`, tags: ['a', 'b'], status: 'FINALIZED' }),
  },
  {
    table: 'activity_entries', onConflict: 'user_id,time_entry_id', key: 'time_entry_id',
    row: (u, id, t, n) => ({ ...base(u, id, t), time_entry_id: `te-${id}`, left_clicks: n,
      right_clicks: 0, middle_clicks: 0, total_clicks: n, keystrokes: 10, scroll_count: 1,
      mouse_distance: 12.5, avg_intensity: 0.5, peak_intensity: 0.9, created_at_ms: 1767603600000 }),
  },
  {
    table: 'app_icons', onConflict: 'user_id,app_name', key: 'app_name',
    row: (u, id, t, n) => ({ ...base(u, id, t), app_name: `app-${id}`, icon_key: `icon-${n}` }),
  },
  {
    table: 'app_entries', onConflict: 'id', key: 'id',
    row: (u, id, t, n) => ({ ...base(u, id, t), time_entry_id: 'te-1', project_id: null,
      app_name: 'Editor', window_title: `file ${n}`, icon_key: null,
      start_time: '2026-01-05T09:00:00.000Z', end_time: null, duration: 30, productive_time: 30,
      idle_time: 0, break_time: 0, avg_intensity: null, peak_intensity: null }),
  },
  {
    table: 'app_category_map', onConflict: 'user_id,app_name', key: 'app_name',
    row: (u, id, t, n) => ({ ...base(u, id, t), app_name: `cat-${id}`, category: n ? 'Work' : 'Fun' }),
  },
];

export const profileRow = (userId, stamp, extra = {}) => ({
  auth_user_id: userId,
  display_name: 'Ada',
  email: 'ada@example.com',
  avatar_url: null,
  timezone: 'Europe/London',
  work_schedule: { monday: { enabled: true, start: '09:00', end: '17:00' } },
  daily_goal_hours: 6,
  notifications_enabled: true,
  idle_threshold_minutes: 120,
  break_interval_minutes: 50,
  data_retention_days: 365,
  onboarding_completed: true,
  onboarding_data: { role: 'developer' },
  privacy_consent_data: { policy_version: '2', accepted_at: stamp, consent_text_hash: null },
  settings_data: { theme: 'dark' },
  updated_at: stamp,
  last_synced_at: stamp,
  ...extra,
});

// Local ids come as UUIDs or as 32 hex digits; both must come back byte for byte.
export const localId = (n) => (n % 2 ? randomUUID() : randomUUID().replaceAll('-', ''));
