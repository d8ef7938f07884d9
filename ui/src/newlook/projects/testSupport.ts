// A stand-in for the native store behind the projects pages' component tests: rows in memory,
// every invoke recorded. Import it after vi.resetModules so it shares the page's bridge.
type Row = Record<string, unknown>;

export interface StoreSeed {
  projects?: Row[];
  clients?: Row[];
  entries?: Row[];
  appRows?: Row[];
  totals?: Row[];
  rules?: Row[];
  notes?: Row[];
}

export const projectRow = (id: string, over: Row = {}): Row => ({
  id, user_id: 'u', name: id, color: '#60bb98', billing_method: 'none', status: 'active', created_at: '2026-01-01T00:00:00Z', updated_at: '', ...over,
});
export const clientRow = (id: string, over: Row = {}): Row => ({ id, user_id: 'u', name: id, status: 'active', created_at: '', updated_at: '', ...over });

export async function fakeStore(seed: StoreSeed = {}) {
  const { FakeHost } = await import('../../test/fakeHost');
  const host = new FakeHost('dashboard');
  const data = {
    projects: [...(seed.projects ?? [])],
    clients: [...(seed.clients ?? [])],
    rules: [...(seed.rules ?? [])],
    notes: [...(seed.notes ?? [])],
  };
  const fail = new Map<string, string>();
  const command = (name: string, run: (args: Row) => unknown) =>
    host.commands.set(name, (args) => {
      const refusal = fail.get(name);
      if (refusal) throw new Error(refusal);
      return run(args);
    });
  command('get_projects_local', () => data.projects);
  command('get_clients_local', () => data.clients);
  command('get_time_entries_range_local', () => seed.entries ?? []);
  command('get_app_entries_range_local', () => seed.appRows ?? []);
  command('get_app_icons_dir_local', () => null);
  command('get_project_entries_local', () => seed.totals ?? []);
  command('get_app_rules_local', () => data.rules);
  command('get_workbook_notes_range_local', () => data.notes);
  command('create_project_local', (args) => {
    const row = projectRow(`p${data.projects.length + 1}`, { name: args.name, color: args.color, billing_method: args.billingMethod, rate: args.rate, client_id: args.clientId });
    data.projects.unshift(row);
    return row;
  });
  command('update_project_local', () => null);
  command('set_project_client_local', () => null);
  command('archive_project_local', () => null);
  command('restore_project_local', () => null);
  command('delete_project_local', () => ({ moved_entries: 0, moved_seconds: 0 }));
  command('create_client_local', (args) => {
    const row = clientRow(`c${data.clients.length + 1}`, { name: args.name, default_rate: args.defaultRate });
    data.clients.push(row);
    return row;
  });
  for (const name of ['update_client_local', 'archive_client_local', 'restore_client_local', 'set_client_notes_local']) {
    command(name, (args) => {
      const row = data.clients.find((c) => c.id === args.id) ?? clientRow(String(args.id));
      if (name === 'set_client_notes_local') row.notes = args.notes;
      if (name === 'archive_client_local') row.status = 'archived';
      if (name === 'restore_client_local') row.status = 'active';
      return row;
    });
  }
  command('delete_client_local', (args) => {
    data.clients = data.clients.filter((c) => c.id !== args.id);
    return { detached_projects: 0 };
  });
  command('set_app_rule_project_local', (args) => {
    const rule = data.rules.find((r) => r.id === args.id);
    if (rule) rule.project_id = args.projectId;
    return Boolean(rule);
  });
  command('upsert_app_rule_local', (args) => {
    const rule = data.rules.find((r) => r.id === args.id);
    if (rule) rule.trigger_enabled = args.triggerEnabled;
    return rule ?? {};
  });
  command('create_workbook_note_local', (args) => {
    const row = { id: `n${data.notes.length + 1}`, body: args.body, note_time: '2026-12-16T10:00:00.000Z', date_local: '2026-12-16', source: args.source, project_id: args.projectId, time_entry_id: args.timeEntryId };
    data.notes.push(row);
    return row;
  });
  command('update_workbook_note_local', (args) => {
    const row = data.notes.find((n) => n.id === args.id)!;
    row.body = args.body;
    return row;
  });
  /** The arguments of every call of a command, in order. */
  const calls = (cmd: string) => host.invoked(cmd).map((m) => m.args as Row);
  return { host, data, calls, fail };
}
