// The dashboard's data hooks in the real app: a burst of data-changed broadcasts from the main
// window reloads each listening query entry at most twice, and nothing else.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openDashboard, signedInMain, waitUntil, withApp } from '../harness.js';

// The page's own invokes on its bridge socket, each with whether its reply has come back.
const invokesOf = (page) => page.evaluate(() => {
  const { sent, received } = window.__e2e.wire;
  const answered = new Set(received.filter((m) => m.kind === 'reply').map((m) => m.id));
  return sent.filter((m) => m.kind === 'invoke')
    .map((m) => ({ cmd: m.cmd, range: `${m.args?.startDate ?? ''}:${m.args?.endDate ?? ''}`, answered: answered.has(m.id) }));
});

// Settled: every invoke answered and no new one for a while (the follow-up load of a burst is
// sent as the first reply lands, so a quiet, fully answered wire has no load still to come).
async function settled(page, what) {
  let last = -1;
  let quietSince = Date.now();
  return waitUntil(async () => {
    const invokes = await invokesOf(page);
    if (invokes.length !== last || invokes.some((i) => !i.answered)) {
      last = invokes.length;
      quietSince = Date.now();
      return null;
    }
    return Date.now() - quietSince >= 750 ? invokes : null;
  }, what);
}

const count = (invokes, cmd) => invokes.filter((i) => i.cmd === cmd).length;

test('five "projects" broadcasts from main reload the dashboard\'s projects at most twice and leave other keys alone', async (t) => {
  await withApp(t, async (app) => {
    const main = app.pages.get('main');
    // The dashboard's access gate opens only for a signed-in, onboarded main window.
    await signedInMain(app.control, main, { prefix: 'dashdata' });
    const dashboard = await openDashboard(app);
    await dashboard.waitForFunction(() => window.__e2e.wire.sent.some((m) => m.kind === 'invoke' && m.cmd === 'get_projects_local'));
    await dashboard.waitForFunction(() => window.__e2e.wire.sent.some((m) => m.kind === 'listen' && m.event === 'zendaro:data-changed'));
    const before = await settled(dashboard, 'the dashboard\'s first loads');
    assert.ok(count(before, 'get_clients_local') >= 1, 'the clients entry never loaded, so its silence below would prove nothing');

    // One evaluate sends all five back to back: five round trips from the test could come apart on
    // a busy machine by more than a load takes, and each would then rightly load again.
    await main.evaluate(async () => {
      for (let i = 0; i < 5; i += 1) await window.__e2e.emit('zendaro:data-changed', null, { kind: 'projects' });
    });
    await dashboard.waitForFunction(() => window.__e2e.wire.received
      .filter((m) => m.kind === 'event' && m.event === 'zendaro:data-changed' && m.payload?.kind === 'projects').length === 5);
    const after = (await settled(dashboard, 'the reloads after the burst')).slice(before.length);

    const projects = count(after, 'get_projects_local');
    assert.ok(projects >= 1 && projects <= 2, `get_projects_local ran ${projects} times`);
    // The records and notes entries (today's, the home's week) also name "projects": each entry,
    // one per range, at most twice too.
    for (const cmd of ['get_time_entries_range_local', 'get_workbook_notes_range_local']) {
      for (const range of new Set(after.filter((i) => i.cmd === cmd).map((i) => i.range))) {
        const runs = after.filter((i) => i.cmd === cmd && i.range === range).length;
        assert.ok(runs <= 2, `${cmd} ${range} ran ${runs} times`);
      }
    }
    // Entries whose kinds leave out "projects" load nothing.
    for (const cmd of ['get_clients_local', 'get_app_icons_dir_local', 'get_app_entries_summary_local']) {
      assert.equal(count(after, cmd), 0, `${cmd} ran for a key that does not listen to "projects"`);
    }
  });
});
