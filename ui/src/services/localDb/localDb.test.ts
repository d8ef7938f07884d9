// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeHost } from '../../test/fakeHost';
import { resetBridge } from '../../platform';
import * as db from '../localDb';

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
afterEach(() => resetBridge());

function hostWith(commands: Record<string, (args: Record<string, unknown>) => unknown>): FakeHost {
  const host = new FakeHost();
  for (const [name, fn] of Object.entries(commands)) host.commands.set(name, fn);
  return host;
}

const kinds = (host: FakeHost) => host.emitted('zendaro:data-changed').map((m) => (m.payload as { kind: string }).kind);

describe('web forms', () => {
  const entry = {
    id: 'e1', user_id: 'u', project_id: '', entry_type: '', date_local: '2025-03-30', start_time: 's',
    end_time: '', is_active: 1, last_activity_at: null, context_switches_count: null, template_id: '', note: '',
    tags: '', created_at: 'c', updated_at: 'u2', synced: 1, sync_version: 7,
  };

  it.each([
    [{ productive_time: 0, idle_time: 0, break_time: 0, duration: 90 }, 90],
    [{ productive_time: 60, idle_time: 30, break_time: 0, duration: 5 }, 90],
    [{ productive_time: -10, idle_time: null, break_time: 'x', duration: -4 }, 0],
    [{ productive_time: 0, idle_time: 0, break_time: 0, duration: null }, undefined],
  ])('time entry parts %o give duration %s', (parts, duration) => {
    const mapped = db.toTimeEntry({ ...entry, ...parts });
    expect(mapped.duration).toBe(duration);
    expect(mapped.productive_time).toBeGreaterThanOrEqual(0);
  });

  it('drops empty texts, defaults the type and always reads as unsynced', () => {
    const mapped = db.toTimeEntry({ ...entry, tags: '["deep"]' });
    expect(mapped).toEqual({
      id: 'e1', user_id: 'u', entry_type: 'work', date_local: '2025-03-30', start_time: 's', is_active: true,
      productive_time: 0, idle_time: 0, break_time: 0, context_switches_count: 0, tags: ['deep'],
      created_at: 'c', updated_at: 'u2', synced: 0, sync_version: 1,
    });
    expect(db.toTimeEntry({ ...entry, tags: '{broken' }).tags).toBeUndefined();
  });

  it('maps projects and clients', () => {
    expect(db.toProject({ id: 'p', user_id: 'u', name: 'N', color: '#fff', description: '', icon: null, rate: null, client_id: '', created_at: 'c', updated_at: 'u' }))
      .toEqual({ id: 'p', user_id: 'u', name: 'N', color: '#fff', billing_method: 'none', status: 'active', created_at: 'c', updated_at: 'u', synced: 0, sync_version: 1 });
    expect(db.toProject({ id: 'p', rate: 0, billing_method: 'hourly', status: 'archived', synced: 1, sync_version: 3 })).toMatchObject({ rate: 0, billing_method: 'hourly', status: 'archived', synced: 1, sync_version: 3 });
    expect(db.toClient({ id: 'c', name: null, default_rate: 0, status: 'paused', email: '' })).toEqual({
      id: 'c', user_id: '', name: '', status: 'active', created_at: '', updated_at: '', synced: 0, sync_version: 1,
    });
    expect(db.toClient({ id: 'c', default_rate: 80, status: 'archived' })).toMatchObject({ default_rate: 80, status: 'archived' });
  });
});

describe('arguments sent', () => {
  it('keeps which wrappers send userId null and which send no userId key', async () => {
    const host = hostWith({});
    host.commands.set('create_project_local', () => ({ id: 'p' }));
    for (const name of ['update_project_local', 'archive_project_local', 'checkpoint_tracking_local', 'write_export_file', 'seed_mock_data_local', 'get_clients_local', 'get_projects_local', 'set_project_client_local', 'list_tables', 'get_table_rows']) {
      host.commands.set(name, () => null);
    }
    await db.createProject({ name: 'Site', color: '#123456' });
    await db.updateProject('p', { name: 'Site 2', rate: undefined });
    await db.archiveProject('p');
    await db.setProjectClient('p', null);
    await db.checkpointTracking('e', { duration: 5, is_active: true });
    await db.updateTimeEntry('e', { end_time: 'z', is_active: false });
    await db.writeExportFile('/tmp/x.csv', 'a,b');
    await db.seedMockData();
    await db.listTables();
    await db.getTableRows('projects');
    await db.getClients();
    await db.getProjects();
    expect(host.invoked().map((m) => [m.cmd, m.args])).toEqual([
      ['create_project_local', { userId: null, name: 'Site', color: '#123456', billingMethod: 'none', clientId: null }],
      ['update_project_local', { id: 'p', name: 'Site 2' }],
      ['archive_project_local', { id: 'p' }],
      ['set_project_client_local', { projectId: 'p', clientId: null }],
      ['checkpoint_tracking_local', { id: 'e', duration: 5, isActive: true }],
      ['checkpoint_tracking_local', { id: 'e', endTime: 'z', isActive: false }],
      ['write_export_file', { filePath: '/tmp/x.csv', contents: 'a,b' }],
      ['seed_mock_data_local', { days: 14 }],
      ['list_tables', {}],
      ['get_table_rows', { table: 'projects', limit: 100 }],
      ['get_clients_local', { userId: null }],
      ['get_projects_local', { userId: null }],
    ]);
  });

  it('sends empty optional texts as null and counters only when given', async () => {
    const host = hostWith({ create_time_entry_local: () => ({ id: 'e' }), insert_app_entry_local: () => null, checkpoint_tracking_local: () => null, create_client_local: () => ({ id: 'c' }) });
    await db.createTimeEntry({ project_id: '', entry_type: '', start_time: 't', template_id: undefined });
    await db.insertAppEntry({ time_entry_id: 'e', app_name: 'Code', window_title: '', start_time: 's', duration: 3, productive_time: 3, idle_time: 0, break_time: 0 });
    await db.checkpointTracking('e', { duration: 1 }, { keystrokes: 4 });
    await db.createClient({ name: 'Acme', email: '', default_rate: Number.NaN });
    expect(host.invoked().map((m) => m.args)).toEqual([
      { userId: null, projectId: null, entryType: 'work', startTime: 't', templateId: null },
      { userId: null, timeEntryId: 'e', projectId: null, appName: 'Code', windowTitle: null, iconKey: null, startTime: 's', endTime: null, duration: 3, productiveTime: 3, idleTime: 0, breakTime: 0 },
      { id: 'e', duration: 1, keystrokes: 4 },
      { userId: null, name: 'Acme', contactName: null, email: null, notes: null, defaultRate: null },
    ]);
  });
});

describe('writes and their broadcasts', () => {
  it('deleteProject with a null reply answers zeros and sends its five kinds in order', async () => {
    const host = hostWith({ delete_project_local: () => null });
    await expect(db.deleteProject('p')).resolves.toEqual({ moved_entries: 0, moved_seconds: 0 });
    await flush();
    expect(kinds(host)).toEqual(['projects', 'time-entries', 'app-rules', 'plan', 'workbook-notes']);
  });

  it('a failed write rejects with the command text and broadcasts nothing', async () => {
    const host = hostWith({
      archive_project_local: () => {
        throw new Error('Project is being tracked');
      },
    });
    await expect(db.archiveProject('p')).rejects.toThrow('Project is being tracked');
    await flush();
    expect(kinds(host)).toEqual([]);
  });

  it.each([
    ['updateClient', () => db.updateClient('c', { name: 'A' }), 'update_client_local', ['clients', 'projects']],
    ['createClient', () => db.createClient({ name: 'A' }), 'create_client_local', ['clients']],
    ['setClientNotes', () => db.setClientNotes('c', null), 'set_client_notes_local', ['clients']],
    ['upsertAppRule', () => db.upsertAppRule({ app_name: 'Code' }), 'upsert_app_rule_local', ['app-rules']],
    ['deleteClient', () => db.deleteClient('c'), 'delete_client_local', ['clients', 'projects']],
  ] as const)('%s announces its kinds', async (_name, call, cmd, expected) => {
    const host = hostWith({ [cmd]: () => ({ id: 'x' }) });
    await call();
    await flush();
    expect(kinds(host)).toEqual(expected);
  });
});

describe('auto-start rule wrappers', () => {
  it('send the commands\' arguments with empty texts as null and announce app-rules', async () => {
    const host = hostWith({
      upsert_app_rule_local: (args) => ({ id: 'r1', app_name: args.appName, exe_path: null, trigger_enabled: args.triggerEnabled }),
      delete_app_rule_local: () => null,
      set_app_rule_project_local: (args) => args.id === 'r1',
    });
    await expect(db.upsertAppRule({ id: '', app_name: 'Code', exe_path: '' })).resolves.toMatchObject({ id: 'r1', trigger_enabled: true });
    await db.upsertAppRule({ id: 'r1', app_name: 'Code', exe_path: '/usr/bin/code', trigger_enabled: false });
    await db.deleteAppRule('r1');
    await expect(db.setAppRuleProject('r1', '')).resolves.toBe(true);
    await expect(db.setAppRuleProject('gone', 'p')).resolves.toBe(false);
    expect(host.invoked().map((call) => [call.cmd, call.args])).toEqual([
      ['upsert_app_rule_local', { userId: null, id: null, appName: 'Code', exePath: null, triggerEnabled: true }],
      ['upsert_app_rule_local', { userId: null, id: 'r1', appName: 'Code', exePath: '/usr/bin/code', triggerEnabled: false }],
      ['delete_app_rule_local', { userId: null, id: 'r1' }],
      ['set_app_rule_project_local', { userId: null, id: 'r1', projectId: null }],
      ['set_app_rule_project_local', { userId: null, id: 'gone', projectId: 'p' }],
    ]);
    await flush();
    expect(kinds(host)).toEqual(['app-rules', 'app-rules', 'app-rules', 'app-rules', 'app-rules']);
  });
});

describe('reads', () => {
  it('keeps tray projects with a text id and reads a non-list as empty', async () => {
    const host = hostWith({ get_tray_projects_local: () => [{ id: 'a', name: 'A' }, { id: '' }, { id: 4, name: 'x' }, { id: 'b', name: 7 }] });
    await expect(db.getTrayProjects()).resolves.toEqual([{ id: 'a', name: 'A' }, { id: 'b', name: '' }]);
    expect(host.invoked()[0]!.args).toEqual({ userId: null, limit: 6 });
    host.commands.set('get_tray_projects_local', () => ({}));
    await expect(db.getTrayProjects(3)).resolves.toEqual([]);
  });

  it('answers null where a failure only means "not available"', async () => {
    hostWith({});
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await expect(db.getActivityMetrics()).resolves.toBeNull();
    await expect(db.getAppIconsDir()).resolves.toBeNull();
    await expect(db.getAppIconKey({ appName: 'x' })).resolves.toBeNull();
    await expect(db.getActiveAppWindow()).resolves.toBeNull();
    await expect(db.startActivityMetrics()).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith('[LOCAL_DB] startActivityMetrics unavailable', expect.anything());
    warn.mockRestore();
  });

  it('maps affinity, app rules and summaries with their defaults', async () => {
    hostWith({
      get_app_project_affinity_local: () => ({ app_seconds_by_project: [{ project_id: 'p', seconds: 30 }, { seconds: 'x' }] }),
      get_app_rules_local: () => [{ id: 'r', app_name: 'Code', exe_path: null }],
      get_app_entries_summary_local: () => [{ app_name: 'Code', window_title: '', project_id: null }],
    });
    await expect(db.getAppProjectAffinity({ appName: 'Code', currentProjectId: null, excludeTimeEntryId: null, lookbackDays: 60 })).resolves.toEqual({
      appSecondsByProject: [{ projectId: 'p', seconds: 30 }, { projectId: null, seconds: 0 }], currentProjectSeconds: 0, lookbackDays: 60,
    });
    expect((await db.getAppRules())[0]).toEqual({ id: 'r', user_id: '', app_name: 'Code', trigger_enabled: true, created_at: '', updated_at: '', project_id: null });
    expect((await db.getAppEntriesSummary({ scope: 'all', groupByWindow: false }))[0]).toEqual({
      app_name: 'Code', duration: 0, productive_time: 0, idle_time: 0, break_time: 0, open_count: 0, category: 'Uncategorized',
    });
    hostWith({ get_app_project_affinity_local: () => ({ app_seconds_by_project: [], current_project_seconds: 12, lookback_days: 365 }) });
    await expect(db.getAppProjectAffinity({ appName: 'Code', currentProjectId: 'p', excludeTimeEntryId: null, lookbackDays: 1000 })).resolves.toEqual({
      appSecondsByProject: [], currentProjectSeconds: 12, lookbackDays: 365,
    });
  });

  it('counts context switches by app or title change, per hour and day', async () => {
    const at = (d: number, h: number, m: number) => new Date(2025, 2, d, h, m).toISOString();
    hostWith({
      get_app_entries_range_local: () => [
        { app_name: 'Mail', start_time: at(29, 9, 30) },
        { app_name: 'Code', window_title: 'a.ts', start_time: at(29, 9, 0) },
        { app_name: 'Code', window_title: 'a.ts', start_time: at(29, 9, 10) },
        { app_name: 'Code', window_title: 'b.ts', start_time: at(30, 14, 0) },
        { app_name: 'Mail', start_time: at(30, 14, 20) },
      ],
    });
    const summary = await db.getContextSwitchSummary({ startDate: '2025-03-29', endDate: '2025-03-30' }, 'en-GB');
    expect(summary).toMatchObject({ totalSwitches: 3, avgPerDay: 2, peakHour: 14, peakDay: '2025-03-30' });
    expect(summary.peakHourLabel).toBe(`${new Date(2000, 0, 1, 14).toLocaleTimeString('en-GB', { hour: 'numeric' })} - ${new Date(2000, 0, 1, 15).toLocaleTimeString('en-GB', { hour: 'numeric' })}`);
  });
});
