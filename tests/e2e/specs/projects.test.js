// Projects reach the tray: the page creates and archives projects through the commands, sends the
// "projects" data-changed broadcast as the app's data layer does, and a page script standing in
// for the tracking screen answers it by reading the tray list and pushing the tray model.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { DEADLINE_MS, withApp } from '../harness.js';

// The main window pushes its own (empty) tray model and shortcut wish as it starts; the page's
// pushes below come after that has settled.
const routingSettled = (page) => page.locator('.startup-root[data-gate="resolved"]').waitFor();

const inPage = (page, fn, arg) => page.evaluate(fn, arg);
const shown = (dump) => dump.items.map((item) => (item.separator ? '-' : item.text));

// What the tracking screen does on a "projects" broadcast: re-read the tray list and push it.
function installTrayRefresher() {
  window.__trayRefreshes = 0;
  let seen = 0;
  const refresh = async () => {
    const changes = window.__e2e.events.filter((e) => e.event === 'zendaro:data-changed' && e.payload?.kind === 'projects');
    if (changes.length > seen) {
      seen = changes.length;
      const listed = await window.__e2e.invoke('get_tray_projects_local', { userId: null, limit: 6 });
      const projects = listed.ok ? listed.value.map(({ id, name }) => ({ id, name })) : [];
      await window.__e2e.invoke('set_tray_quick_actions', {
        model: { trackingReady: true, isTracking: false, onBreak: false, activeProjectName: null, projects },
      });
      window.__trayRefreshes = seen;
    }
    setTimeout(refresh, 20);
  };
  refresh();
}

const broadcastProjects = (page) =>
  inPage(page, () => window.__e2e.emit('zendaro:data-changed', null, { kind: 'projects' }));
const refreshed = (page, count) =>
  page.waitForFunction((c) => window.__trayRefreshes >= c, count, { timeout: DEADLINE_MS, polling: 20 });

test('projects made on the page list in the tray newest first, and an archived one leaves it', async (t) => {
  await withApp(t, async ({ control, pages }) => {
    const main = pages.get('main');
    await routingSettled(main);
    await inPage(main, () => window.__e2e.listen('zendaro:data-changed'));
    await inPage(main, installTrayRefresher);

    const made = [];
    for (const name of ['Writing', 'Research', 'Admin']) {
      const reply = await inPage(main, (n) => window.__e2e.invoke('create_project_local', { userId: null, name: n }), name);
      assert.equal(reply.ok, true, reply.error);
      assert.equal(reply.value.name, name);
      made.push(reply.value);
    }
    await broadcastProjects(main);
    await refreshed(main, 1);
    const menu = shown(await control.op('tray.dump'));
    assert.deepEqual(menu.slice(0, 6), ['Start tracking', '-', 'Start on', 'Admin', 'Research', 'Writing']);

    const archived = await inPage(main, (id) => window.__e2e.invoke('archive_project_local', { userId: null, id }),
      made[1].id);
    assert.deepEqual(archived, { ok: true, value: null });
    await broadcastProjects(main);
    await refreshed(main, 2);
    assert.deepEqual(shown(await control.op('tray.dump')).slice(0, 5), ['Start tracking', '-', 'Start on', 'Admin', 'Writing']);

    // The store answers as the Parts say: a deleted project reports what it moved.
    const deleted = await inPage(main, (id) => window.__e2e.invoke('delete_project_local', { userId: null, id }), made[0].id);
    assert.deepEqual(deleted, { ok: true, value: { moved_entries: 0, moved_seconds: 0 } });
  });
});

test('the page edits, re-prices, archives, restores and deletes projects, clients and notes', async (t) => {
  await withApp(t, async ({ pages }) => {
    const main = pages.get('main');
    await routingSettled(main);
    const outcome = await inPage(main, async () => {
      const call = async (cmd, args) => {
        const reply = await window.__e2e.invoke(cmd, { userId: null, ...args });
        if (!reply.ok) throw new Error(`${cmd}: ${reply.error}`);
        return reply.value;
      };
      const refused = async (cmd, args) => (await window.__e2e.invoke(cmd, { userId: null, ...args })).error;
      const client = await call('create_client_local', { name: '  Acme  ', defaultRate: 0 });
      const project = await call('create_project_local', { name: 'Site', billingMethod: 'hourly', rate: 40, clientId: client.id });
      await call('update_project_local', { id: project.id, name: ' Site v2 ', rate: 60 });
      await call('archive_project_local', { id: project.id });
      const archived = (await call('get_projects_local', {})).find((p) => p.id === project.id);
      await call('restore_project_local', { id: project.id });
      const restored = (await call('get_projects_local', {})).find((p) => p.id === project.id);
      const totals = (await call('get_project_entries_local', {})).find((e) => e.project_id === project.id);
      const note = await call('create_workbook_note_local', { body: ' call Acme ', noteTime: '2024-05-01T10:00:00+02:00', projectId: project.id });
      const edited = await call('update_workbook_note_local', { id: note.id, body: 'called Acme' });
      const listed = await call('get_workbook_notes_range_local', { startDate: '2024-04-30', endDate: '2024-05-02' });
      const archivedClient = await call('archive_client_local', { id: client.id });
      const detached = await call('delete_client_local', { id: client.id });
      const deleted = await call('delete_project_local', { id: project.id });
      return {
        client: [client.name, client.default_rate],
        archived: [archived.name, archived.status, archived.archived_at !== null, archived.client_id === client.id],
        restored: [restored.status, restored.archived_at, restored.rate],
        totals: [totals.duration, totals.revenue, totals.effective_hourly],
        note: [note.body, note.note_time, note.project_id === project.id, edited.body, listed.length],
        archivedClient: archivedClient.status,
        detached,
        deleted,
        gone: await refused('update_project_local', { id: project.id, name: 'x' }),
        blank: await refused('create_client_local', { name: ' ' }),
        noteDeleted: await call('delete_workbook_note_local', { id: note.id }),
        badRange: await refused('get_workbook_notes_range_local', { startDate: '2024-5-1', endDate: '2024-05-01' }),
      };
    });
    assert.deepEqual(outcome, {
      client: ['Acme', null],
      archived: ['Site v2', 'archived', true, true],
      restored: ['active', null, 60],
      totals: [0, 0, 60],
      note: ['call Acme', '2024-05-01T08:00:00.000Z', true, 'called Acme', 1],
      archivedClient: 'archived',
      detached: { detached_projects: 1 },
      deleted: { moved_entries: 0, moved_seconds: 0 },
      gone: 'project not found',
      blank: 'A client needs a name.',
      noteDeleted: true,
      badRange: 'Date range must be YYYY-MM-DD.',
    });
  });
});
