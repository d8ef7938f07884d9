import { describe, expect, it } from 'vitest';
import { flag, finiteOrNull, jsonArray, jsonObject, mapProfile, mapRow, newestConsent, shortenFailure, textOrNull, type MappingContext } from './pushMappings';
import { classifyHostedError } from './hostedErrors';

const ctx: MappingContext = { authUserId: 'auth-1', sessionEmail: 'ada@example.com', generatedAt: '2026-05-01T12:00:00+00:00', cloudHasClients: true };

describe('value conversions', () => {
  it.each([
    ['text', textOrNull, ' a ', ' a '],
    ['blank text', textOrNull, '   ', null],
    ['number as text', textOrNull, 5, null],
    ['finite', finiteOrNull, 2.5, 2.5],
    ['NaN', finiteOrNull, Number.NaN, null],
    ['numeric text', finiteOrNull, '3', null],
    ['flag 0', flag, 0, false],
    ['flag 2', flag, 2, true],
    ['flag TRUE', flag, 'TRUE', true],
    ['flag yes', flag, 'yes', false],
    ['flag null', flag, null, false],
    ['object from text', jsonObject, '{"a":1}', { a: 1 }],
    ['object from array text', jsonObject, '[1]', {}],
    ['object from bad text', jsonObject, '{', {}],
    ['array from text', jsonArray, '["x"]', ['x']],
    ['array from object', jsonArray, { a: 1 }, []],
    ['array from null', jsonArray, null, []],
  ])('%s', (_name, convert, value, expected) => {
    expect((convert as (v: unknown) => unknown)(value)).toEqual(expected);
  });
});

describe('profile row', () => {
  const profile = {
    id: 'auth-1',
    display_name: 'Ada',
    email: null,
    onboarding_completed: 1,
    notifications_enabled: '1',
    daily_goal_hours: 6,
    idle_threshold_minutes: 300,
    work_schedule: '{"mon":true}',
    privacy_consent_data: '{"policy_version":"old"}',
    widget_coach_enabled: 1,
    schedule_reminder_enabled: 0,
    goal_pacing_alert_enabled: 1,
    project_check_in_interval_minutes: 30,
    project_check_in_choice_at: 'x',
    theme: 'dark',
    updated_at: '',
  };

  it('carries answers, raw text for one that is not JSON, and the session e-mail', () => {
    const answers = [
      { question_key: 'goal', response_value: '"focus"' },
      { question_key: 'role', response_value: 'not json' },
      { question_key: ' ', response_value: '1' },
      { question_key: 'goal', response_value: '{"v":2}' },
      { question_key: 'empty', response_value: null },
    ];
    const row = mapProfile(profile, answers, [], ctx);
    expect(row.onboarding_data).toEqual({ goal: { v: 2 }, role: 'not json', empty: null });
    expect(row).toMatchObject({
      auth_user_id: 'auth-1',
      email: 'ada@example.com',
      onboarding_completed: true,
      notifications_enabled: true,
      idle_threshold_minutes: 300,
      work_schedule: { mon: true },
      privacy_consent_data: { policy_version: 'old' },
      updated_at: ctx.generatedAt,
      last_synced_at: ctx.generatedAt,
    });
    expect(Object.keys(row.settings_data as object).sort()).toEqual(
      ['daily_goal_hours', 'display_name', 'email', 'id', 'idle_threshold_minutes', 'notifications_enabled', 'onboarding_completed', 'privacy_consent_data', 'theme', 'updated_at', 'work_schedule'],
    );
  });

  it('leaves the onboarding fields to the cloud without answers here, and a stored e-mail wins', () => {
    const row = mapProfile({ ...profile, email: 'own@example.com' }, [], [], { ...ctx, sessionEmail: null });
    expect(row).toMatchObject({ email: 'own@example.com' });
    expect(row).not.toHaveProperty('onboarding_completed');
    expect(row).not.toHaveProperty('onboarding_data');
    const blankKeys = mapProfile(profile, [{ question_key: ' ', response_value: '1' }], [], ctx);
    expect(blankKeys).not.toHaveProperty('onboarding_data');
    expect(mapProfile(profile, [], [], { ...ctx, sessionEmail: null }).email).toBeNull();
  });

  it('takes the newest qualifying consent by accepted_at', () => {
    const consents = [
      { policy_version: '2', accepted_at: '2026-03-01T00:00:00Z', consent_text_hash: 'h2' },
      { policy_version: '3', accepted_at: '2026-04-01T00:00:00Z' },
      { policy_version: '', accepted_at: '2026-09-01T00:00:00Z' },
      { policy_version: '1', accepted_at: '2026-01-01T00:00:00Z' },
    ];
    expect(newestConsent(consents)).toEqual({ policy_version: '3', accepted_at: '2026-04-01T00:00:00Z', consent_text_hash: null });
    expect(mapProfile(profile, [], consents, ctx).privacy_consent_data).toEqual(newestConsent(consents));
  });
});

describe('table rows', () => {
  it('sends the signed-in user, the base stamps and deleted false', () => {
    const row = mapRow('focus_template', { id: 'f1', user_id: 'local-owner', name: 'Deep', template_type: 'work', is_default: 1, created_at: '', updated_at: '2026-02-01T00:00:00Z' }, ctx);
    expect(row).toEqual({
      id: 'f1', user_id: 'auth-1', created_at: ctx.generatedAt, updated_at: '2026-02-01T00:00:00Z', deleted: false,
      name: 'Deep', template_type: 'work', work_minutes: null, break_minutes: null, description: null, short_label: null, color: null, is_default: true,
    });
  });

  it.each([
    ['rate 0 as null, completed as active', { default_rate: 0, status: 'completed' }, { default_rate: null, status: 'active' }],
    ['positive rate, archived', { default_rate: 80, status: 'archived' }, { default_rate: 80, status: 'archived' }],
    ['null status as active, blank notes as null', { status: null, notes: ' ' }, { status: 'active', notes: null }],
  ])('client: %s', (_name, local, expected) => {
    expect(mapRow('client', { id: 'c1', name: 'Acme', ...local }, ctx)).toMatchObject(expected);
  });

  it('leaves client_id out of a project when the cloud has no clients', () => {
    const local = { id: 'p1', name: 'Site', client_id: 'c1' };
    expect(mapRow('project', local, ctx)).toMatchObject({ client_id: 'c1', color: '#C77D4C', billing_method: 'none', status: 'active' });
    expect(mapRow('project', local, { ...ctx, cloudHasClients: false })).not.toHaveProperty('client_id');
  });

  it('never sends the ten local time-entry columns', () => {
    const local: Record<string, unknown> = { id: 't1', start_time: '2026-05-01T09:00:00Z', tags: '["a"]', is_active: 0 };
    const localOnly = ['last_heartbeat_at', 'total_seconds', 'productive_seconds', 'idle_seconds', 'rollup_duration', 'rollup_productive_time', 'rollup_idle_time', 'rollup_break_time', 'synced', 'sync_version'];
    for (const column of localOnly) local[column] = 1;
    const row = mapRow('time_entry', local, ctx);
    for (const column of localOnly) expect(row).not.toHaveProperty(column);
    expect(row).toMatchObject({ tags: ['a'], is_active: false, entry_type: 'work', duration: null, duration_ms: 0 });
  });

  it('sends answers as JSON or {} and activity stamps from the snapshot', () => {
    expect(mapRow('onboarding_response', { id: 'o1', question_key: 'role', response_value: 'not json' }, ctx)).toMatchObject({ response_value: {}, onboarding_version: 'v1', created_at: ctx.generatedAt });
    expect(mapRow('activity_entry', { id: 'a1', time_entry_id: 't1', created_at: 1714560000000 }, ctx)).toMatchObject({ created_at: ctx.generatedAt, created_at_ms: 1714560000000, keystrokes: 0 });
    expect(mapRow('autostart_rule', { id: 'r1', app_name: 'Code', project_id: 'p1', trigger_enabled: 'true' }, ctx)).not.toHaveProperty('project_id');
  });
});

describe('failure texts and error classes', () => {
  it.each([
    ['Key (id)=(abc) conflicts', 'Key (…)=(…) conflicts'],
    ['no parentheses here', 'no parentheses here'],
    ['open (never closed', 'open (never closed'],
    ['x'.repeat(400), 'x'.repeat(300)],
  ])('shortens %s', (text, expected) => {
    expect(shortenFailure(text)).toBe(expected);
  });

  it.each([
    [{ code: '22P02', message: 'invalid input syntax for type bigint' }, 'data'],
    [{ code: '23514', message: 'violates check constraint' }, 'data'],
    [{ code: '42P01', message: 'x' }, 'missing-table'],
    [{ code: 'PGRST205', message: 'x' }, 'missing-table'],
    [{ code: '', message: 'Could not find the table in the schema cache' }, 'missing-table'],
    [{ code: '', message: 'Relation "public.clients" does not exist' }, 'missing-table'],
    [{ code: '42501', message: 'new row violates row-level security policy' }, 'not-signed-in'],
    [{ code: '', message: 'TypeError: fetch failed' }, 'offline'],
    [{ code: '', message: 'Connection refused' }, 'offline'],
    [{ code: 'PGRST301', message: 'JWT expired' }, 'other'],
  ])('%o is %s', (error, expected) => {
    expect(classifyHostedError(error)).toBe(expected);
  });
});
