// Projects reach the tray: the page creates and archives projects through the commands, sends the
// "projects" data-changed broadcast as the app's data layer does, and a page script standing in
// for the tracking screen answers it by reading the tray list and pushing the tray model.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { DEADLINE_MS, withApp } from '../harness.js';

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
