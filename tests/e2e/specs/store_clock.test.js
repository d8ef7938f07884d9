// The store keeps the app's clock: after the test host's clock is moved on, a project renamed on
// the Projects page carries the moved time, and so does the change-capture event its write queued
// (stamped inside SQLite), as the sqlite3 shell reads it once the host has stopped.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { answerIn, openDashboard, shot, signedInMain, sql, tempHome, waitUntil, withApp } from '../harness.js';

const TEN_MINUTES_MS = 10 * 60_000;

test('a project renamed after the clock moved on is stamped by the app clock, in the store and its outbox', async (t) => {
  const home = tempHome();
  try {
    // The host's clock starts at the machine's time when it starts and stands still after.
    const hostStarted = Date.now();
    let owner;
    let project;
    let stamp;
    await withApp(t, async (app) => {
      const main = app.pages.get('main');
      await signedInMain(app.control, main);
      owner = await answerIn(main, 'get_canonical_user_id');
      project = await answerIn(main, 'create_project_local', { name: 'Field Notes' }, { activeUser: true });

      await app.control.op('clock.advance', { ms: TEN_MINUTES_MS });

      const dashboard = await openDashboard(app, { page: 'projects' });
      const rows = dashboard.getByRole('list', { name: 'Projects' });
      await rows.getByRole('button', { name: 'Open Field Notes' }).click();
      await dashboard.getByRole('button', { name: /Edit/ }).click();
      const editor = dashboard.getByRole('dialog');
      const name = editor.getByRole('textbox', { name: /Name/ });
      await name.fill('');
      await name.pressSequentially('Field Notes 2026');
      await shot(dashboard, 'store-clock-rename', { settleMs: 300 });
      await editor.getByRole('button', { name: 'Save changes' }).click();
      await dashboard.locator('.toast', { hasText: 'Field Notes 2026 saved.' }).waitFor();

      const renamed = await waitUntil(async () => {
        const listed = await answerIn(main, 'get_projects_local', {}, { activeUser: true });
        return listed.find((row) => row.id === project.id && row.name === 'Field Notes 2026') ?? null;
      }, 'the renamed project');
      stamp = renamed.updated_at;
      const at = Date.parse(stamp);
      const now = Date.now();
      // Ten minutes ahead of the machine: the host's start plus the advance, never the machine's now.
      assert.ok(at >= hostStarted + TEN_MINUTES_MS, `${stamp} is before the host's start + 10 min`);
      assert.ok(at <= now + TEN_MINUTES_MS, `${stamp} is past the machine's time + 10 min`);
      assert.ok(at > now + TEN_MINUTES_MS / 2, `${stamp} is not ahead of the machine's time`);
      await editor.waitFor({ state: 'detached' });
      await dashboard.getByRole('heading', { name: 'Field Notes 2026' }).waitFor();
      await shot(dashboard, 'store-clock-renamed', { settleMs: 300 });
    }, { home });

    // The newest outbox event of the project, written by the trigger in the rename's transaction.
    const db = join(home.env.XDG_DATA_HOME, 'Zendaro', 'profiles', owner, 'data.db');
    const newest = sql(db, `SELECT operation || '|' || created_at || '|' || json_extract(payload_json, '$.updated_at')
      FROM sync_outbox WHERE entity_type = 'project' AND entity_id = '${project.id}' ORDER BY created_at DESC LIMIT 1`);
    assert.equal(newest, `upsert|${stamp}|${stamp}`);
  } finally {
    rmSync(home.base, { recursive: true, force: true });
  }
});
