import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../test/fakeHost';
import { resetBridge } from '../../platform/host';
import type { UserProfile } from '../../services/user';

let profile: UserProfile | null = null;
vi.mock('../../services/user', () => ({ useUser: () => ({ currentUser: profile, loading: false }) }));

const { useProjects, useRecords } = await import('./dataHooks');
const { foldAppSummary, loadRangeNotes, loadRangeRecords } = await import('./loaders');
const { getBillingSettings, getCurrency } = await import('./projectModel');
const { INITIAL_SESSION, sessionStore } = await import('./liveStores');
const { summarizeProfile, profileDisplayName, nameInitials, greetingFor, weekStartsOnSunday } = await import('./profileSummary');
const { currentDayKey } = await import('./rangeAggregates');

let host: FakeHost;
const settle = () => act(async () => void (await new Promise((resolve) => setTimeout(resolve, 0))));
const projectRow = (id: string, status: string, over: Record<string, unknown> = {}) => ({
  id, user_id: 'u', name: id, color: '#111111', billing_method: 'none', status, created_at: '', updated_at: '', ...over,
});

beforeEach(() => {
  host = new FakeHost('dashboard');
  host.commands.set('get_clients_local', () => [{ id: 'c1', user_id: 'u', name: 'Acme', status: 'active' }]);
  host.commands.set('get_projects_local', () => [
    projectRow('site', 'active', { client_id: 'c1' }),
    projectRow('old', 'archived'),
    projectRow('sys', 'system'),
  ]);
  host.commands.set('get_time_entries_range_local', () => []);
  host.commands.set('get_app_entries_range_local', () => []);
  sessionStore.set(INITIAL_SESSION);
});

afterEach(() => {
  resetBridge();
  profile = null;
});

describe('useProjects', () => {
  it('leaves "system" projects out, appends Unassigned and takes currency and idle billing from the profile', async () => {
    profile = { id: 'u', currency: 'EUR', bill_idle_time: false };
    const { result } = renderHook(() => useProjects());
    await settle();
    expect(result.current.projects.map((p) => p.id)).toEqual(['site', 'old']);
    expect(result.current.active.map((p) => p.id)).toEqual(['site']);
    expect(result.current.withUnassigned.map((p) => p.id)).toEqual(['site', 'old', 'unassigned']);
    expect(result.current.byId('site')).toMatchObject({ client: 'Acme', currency: 'EUR' });
    expect(result.current.byId('sys').status).toBe('Active');
    expect([getCurrency(), getBillingSettings().billIdle]).toEqual(['EUR', false]);
  });
});

describe('records loader', () => {
  const today = currentDayKey();
  const range = { start: today, end: today };

  it('adds the live session while tracking, widening the app rows by a day each side', async () => {
    const start = new Date(Date.now() - 5 * 60_000).toISOString();
    sessionStore.update({ tracking: true, sessionStart: start, entryId: 'live-entry', projectId: 'ghost', onBreak: true });
    const records = await loadRangeRecords(range);
    expect(records).toEqual([expect.objectContaining({ id: `live-${start}`, isLive: true, entryType: 'break', projectId: 'unassigned' })]);
    const args = host.invoked('get_app_entries_range_local')[0]!.args as Record<string, string>;
    expect(args.startDate < today && args.endDate > today).toBe(true);
  });

  it('adds no live session for a range without today, and names records by project', async () => {
    sessionStore.update({ tracking: true, sessionStart: new Date().toISOString() });
    host.commands.set('get_time_entries_range_local', () => [
      { id: 'e', project_id: 'site', entry_type: 'work', date_local: '2026-01-12', start_time: '2026-01-12T09:00:00Z', end_time: '2026-01-12T10:00:00Z', productive_time: 3600 },
    ]);
    const records = await loadRangeRecords({ start: '2026-01-12', end: '2026-01-12' });
    expect(records.map((r) => [r.id, r.title])).toEqual([['e', 'site']]);
  });

  it('useRecords loads again when tracking starts while its range reaches today', async () => {
    const { result } = renderHook(() => useRecords('today'));
    await settle();
    expect(result.current.loading).toBe(false);
    expect(host.invoked('get_time_entries_range_local')).toHaveLength(1);
    act(() => sessionStore.update({ tracking: true, sessionStart: new Date().toISOString() }));
    await settle();
    expect(host.invoked('get_time_entries_range_local')).toHaveLength(2);
    expect(result.current.records).toHaveLength(1);
  });
});

describe('app usage and notes', () => {
  it('folds summary rows per app id', () => {
    const row = (app_name: string, over: Record<string, number | string> = {}) => ({
      app_name, duration: 0, productive_time: 0, idle_time: 0, break_time: 0, open_count: 1, category: '', ...over,
    });
    const apps = foldAppSummary([
      row('Google Chrome', { productive_time: 600, idle_time: 60, category: 'Browsing' }),
      row('chrome', { productive_time: 300, icon_key: 'k', category: 'Other' }),
      row('Terminal', { duration: 120 }),
      row('Ghost'),
    ]);
    expect(apps).toEqual([
      { id: 'chrome', name: 'Google Chrome', minutes: 15, idle: 1, break: 0, tracked: 16, openCount: 2, category: 'Browsing', iconKey: 'k' },
      { id: 'terminal', name: 'Terminal', minutes: 0, idle: 0, break: 0, tracked: 2, openCount: 1, category: 'Uncategorized' },
    ]);
  });

  it('turns notes into display items, newest first, naming only real projects', async () => {
    host.commands.set('get_workbook_notes_range_local', () => [
      { id: 'n1', note_time: '2026-01-12T09:05:00.000Z', date_local: '2026-01-12', body: 'early', source: 'manual', project_id: 'unassigned' },
      { id: 'n2', note_time: '2026-01-12T15:30:00.000Z', date_local: '2026-01-12', body: 'late', source: 'check_in', project_id: 'site', time_entry_id: 'e' },
    ]);
    const notes = await loadRangeNotes({ start: '2026-01-12', end: '2026-01-12' });
    expect(notes).toEqual([
      expect.objectContaining({ id: 'n2', text: 'late', time: '15:30', project: 'site', source: 'check_in', timeEntryId: 'e' }),
      expect.objectContaining({ id: 'n1', time: '09:05', project: '', source: 'note', projectId: 'unassigned' }),
    ]);
  });
});

describe('profile summary', () => {
  it.each([
    [{ id: 'u', display_name: ' Ann Lee ', first_day_of_week: 'Sun', daily_goal_hours: 6, time_format: '24h', currency: 'GBP' },
      { name: 'Ann Lee', initials: 'AL', weekStart: 'Sun', goalHours: 6, timeFormat: '24h', currency: 'GBP' }],
    [{ id: 'u', display_name: 'Local User', email: 'bo@example.com', first_day_of_week: 'Mon' },
      { name: 'bo', initials: 'B', weekStart: 'Mon', goalHours: 8, timeFormat: '12h', currency: 'USD', email: 'bo@example.com' }],
    [{ id: 'u' }, { name: 'there', displayName: '', initials: '', weekStart: 'monday', avatarUrl: null, email: '' }],
    [null, { name: 'there', weekStart: 'monday', user: null }],
  ])('%j', (user, want) => {
    expect(summarizeProfile(user as UserProfile | null)).toMatchObject(want);
  });

  it('reads both week-start spellings, names and greetings', () => {
    expect(['Sun', 'sunday', 'Mon', 'monday'].map(weekStartsOnSunday)).toEqual([true, true, false, false]);
    expect(profileDisplayName('zendaro user', '  x@y ')).toBe('x');
    expect(nameInitials('ann marie lee')).toBe('AL');
    expect([11, 12, 17, 18].map((h) => greetingFor(new Date(2026, 0, 12, h, 59)))).toEqual([
      'Good morning', 'Good afternoon', 'Good afternoon', 'Good evening',
    ]);
  });
});
