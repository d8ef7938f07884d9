// The Projects & clients pages in the dashboard, over a week of sessions written into the active
// profile's store while the host is down: lists, editors, the project and client pages, deletes,
// the sessions export and the project note, driven by clicks and typing.
import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import {
  answerIn, invokeIn, openDashboard, shot, signedInMain, sql, tempHome, waitUntil, withApp,
} from '../harness.js';
import { newUser } from '../../../hosted/tests/helpers.mjs';

// Day keys of the seed and of the page are read in one zone.
process.env.TZ = 'UTC';

const quote = (value) => (value === null ? 'NULL' : typeof value === 'number' ? String(value) : `'${String(value).replace(/'/g, "''")}'`);
const dayKey = (ms) => new Date(ms).toISOString().slice(0, 10);
const DAY_MS = 86_400_000;

// The page's clock is pinned to this instant; the seed's days are the six before it.
const PINNED = new Date(Math.floor(Date.now() / DAY_MS) * DAY_MS + 15 * 3_600_000);
const day = (n) => dayKey(PINNED.getTime() - n * DAY_MS);

// [project, day offset, start hour, seconds, productive, idle, note, apps [[name, productive]]]
const SESSIONS = [
  ['brand', 6, 9, 5400, 4800, 600, null, [['Figma', 3600], ['Slack', 1200]]],
  ['brand', 5, 10, 3600, 3300, 300, null, [['Figma', 3300]]],
  ['brand', 3, 14, 3600, 3000, 600, '=SUM(A1) review', [['Figma', 2000], ['Slack', 1000]]],
  ['brand', 2, 9, 1800, 1800, 0, null, [['Slack', 1800]]],
  ['audit', 5, 13, 3600, 3000, 600, null, [['Firefox', 3000]]],
  ['audit', 4, 9, 3600, 3600, 0, 'Checklist "v2"', [['Firefox', 3600]]],
  ['research', 4, 15, 3600, 3000, 600, null, [['Code', 3000]]],
  ['research', 1, 10, 2100, 2100, 0, null, [['Code', 1500], ['Obsidian', 600]]],
  [null, 2, 16, 1200, 900, 300, null, [['Slack', 900]]],
];

// A linked profile with two clients, three projects with time, an archived one, and a week of
// sessions written while the host is down, whose roll-ups agree with them.
async function seededHome(t) {
  const home = tempHome();
  const user = await newUser('projects');
  let owner;
  let ids;
  await withApp({ name: `${t.name} seed` }, async ({ control, pages }) => {
    const main = pages.get('main');
    // The dashboard opens for a signed-in account that finished setup.
    await signedInMain(control, main, { user });
    const call = (cmd, args) => answerIn(main, cmd, args, { activeUser: true });
    owner = await call('get_canonical_user_id');
    const northwind = await call('create_client_local', { name: 'Northwind Studio', defaultRate: 90 });
    const juniper = await call('create_client_local', { name: 'Juniper Labs', defaultRate: null });
    const project = (args) => call('create_project_local', args);
    ids = {
      brand: (await project({ name: 'Brand Refresh 2025', color: '#e9a45a', billingMethod: 'hourly', rate: 80, clientId: northwind.id })).id,
      audit: (await project({ name: 'Site Audit', color: '#809de0', billingMethod: 'fixed', rate: 1200, clientId: northwind.id })).id,
      research: (await project({ name: 'Research', color: '#60bb98', billingMethod: 'none', clientId: juniper.id })).id,
    };
    const old = await project({ name: 'Old Pitch', color: '#b58ad6', billingMethod: 'none' });
    // The host's clock holds still: the archive is stamped after the create, as any later edit
    // is in the app, or the cloud's copy of the create would tie with it and come back active.
    await control.op('clock.advance', { ms: 1000 });
    await call('archive_project_local', { id: old.id });
  }, { home });

  const db = join(home.env.XDG_DATA_HOME, 'Zendaro', 'profiles', owner, 'data.db');
  const statements = ['BEGIN;'];
  SESSIONS.forEach(([key, offset, hour, seconds, productive, idle, note, apps], n) => {
    const startMs = Date.parse(`${day(offset)}T${String(hour).padStart(2, '0')}:00:00Z`);
    const start = new Date(startMs).toISOString();
    const end = new Date(startMs + seconds * 1000).toISOString();
    const entry = `seed-entry-${n}`;
    const projectId = key ? ids[key] : null;
    const row = {
      id: entry, user_id: owner, project_id: projectId, entry_type: 'work', start_time: start, end_time: end, duration: seconds,
      is_active: 0, productive_time: productive, idle_time: idle, break_time: 0, note, created_at: start, updated_at: end,
      status: 'FINALIZED', total_seconds: seconds, productive_seconds: productive, idle_seconds: idle, date_local: day(offset),
      start_at: startMs, end_at: startMs + seconds * 1000, duration_ms: seconds * 1000, productive_ms: productive * 1000,
      idle_ms: idle * 1000, break_ms: 0, rollup_duration: seconds, rollup_productive_time: productive, rollup_idle_time: idle, rollup_break_time: 0,
    };
    statements.push(`INSERT INTO time_entries (${Object.keys(row).join(', ')}) VALUES (${Object.values(row).map(quote).join(', ')});`);
    let at = startMs;
    apps.forEach(([app, active], i) => {
      const segment = {
        id: `seed-app-${n}-${i}`, user_id: owner, time_entry_id: entry, app_name: app, window_title: app, start_time: new Date(at).toISOString(),
        end_time: new Date(at + active * 1000).toISOString(), duration: active, productive_time: active, idle_time: 0, break_time: 0,
        created_at: start, updated_at: end, project_id: projectId,
      };
      at += active * 1000;
      statements.push(`INSERT INTO app_entries (${Object.keys(segment).join(', ')}) VALUES (${Object.values(segment).map(quote).join(', ')});`);
    });
  });
  // The native all-time totals agree with the entries: hourly bills every second, a fixed fee once.
  for (const [key, revenue] of [['brand', 'duration / 3600.0 * 80'], ['audit', '1200.0'], ['research', 'NULL']]) {
    const id = quote(ids[key]);
    statements.push(`UPDATE project_entries SET
      duration = (SELECT sum(duration) FROM time_entries WHERE project_id = ${id}),
      productive_time = (SELECT sum(productive_time) FROM time_entries WHERE project_id = ${id}),
      idle_time = (SELECT sum(idle_time) FROM time_entries WHERE project_id = ${id}) WHERE project_id = ${id};`);
    statements.push(`UPDATE project_entries SET revenue = ${revenue}, effective_hourly = ${key === 'brand' ? '80.0' : key === 'audit' ? 'revenue / (duration / 3600.0)' : 'NULL'} WHERE project_id = ${id};`);
  }
  statements.push('COMMIT;');
  sql(db, statements.join('\n'));
  return { home, ids, user };
}

async function openProjects(app, page) {
  await app.context.clock.setFixedTime(PINNED);
  return openDashboard(app, { page });
}

const routeOf = (page) => page.locator('.nl-shell').getAttribute('data-route');
const waitRoute = (page, route) => page.waitForFunction((r) => document.querySelector('.nl-shell')?.getAttribute('data-route') === r, route);
const toast = (page, text) => page.locator('.toast', { hasText: text }).waitFor();
// Past the dialogs' and rows' entry animations.
const projectsShot = (page, name) => shot(page, `projects-${name}`, { settleMs: 400 });

async function setTheme(page, theme) {
  const current = await page.evaluate(() => document.documentElement.dataset.theme ?? 'light');
  if (current === theme) return;
  await page.getByRole('button', { name: theme === 'dark' ? 'Dark theme' : 'Light theme' }).click();
  await page.waitForFunction((t) => document.documentElement.dataset.theme === t, theme);
}

test('the workspace lists, finds and creates; the editors, project and client pages show the seeded week, light and dark', async (t) => {
  const { home, ids, user } = await seededHome(t);
  try {
    await withApp(t, async (app) => {
      const main = app.pages.get('main');
      await signedInMain(app.control, main, { user, onboard: false });
      const dashboard = await openProjects(app, 'projects/invoices');
      await waitRoute(dashboard, 'projects');
      const rows = dashboard.getByRole('list', { name: 'Projects' });
      await rows.getByRole('button', { name: 'Open Brand Refresh 2025' }).waitFor();
      assert.equal(await dashboard.getByRole('tab', { name: /^Projects/ }).textContent(), 'Projects3');
      assert.equal(await dashboard.getByRole('tab', { name: /^Clients/ }).textContent(), 'Clients2');
      // The week: 4h + 2h + 1h 35m + 20m unassigned; Brand's 4h bill at 80, Site Audit's fee once.
      assert.match(await dashboard.locator('.pp-summary').textContent(), /Time across your projects7h 55m.*Projects with activity3 projects.*Billable value\$1,520\.00/);
      const brandRow = rows.getByRole('button', { name: 'Open Brand Refresh 2025' });
      assert.match(await brandRow.textContent(), /Northwind Studio.*4h.*\$320\.00.*\$80\.00 \/ hr/);
      const names = await rows.getByRole('button').evaluateAll((list) => list.map((b) => b.getAttribute('aria-label')));
      assert.equal(names.at(-1), 'Open Unassigned');
      assert.equal(await dashboard.locator('.pp-result-count').textContent(), '3 projects');

      // A search on a client's name lists its projects only.
      await dashboard.getByRole('searchbox', { name: 'Find a project or client' }).fill('juniper');
      assert.deepEqual(await rows.getByRole('button').evaluateAll((list) => list.map((b) => b.getAttribute('aria-label'))), ['Open Research']);
      await dashboard.getByRole('button', { name: 'Clear project search' }).click();

      for (const theme of ['light', 'dark']) {
        await setTheme(dashboard, theme);
        await dashboard.getByRole('tab', { name: /^Projects/ }).click();
        await projectsShot(dashboard, `workspace-projects-${theme}`);
        await dashboard.getByRole('button', { name: 'New project' }).click();
        await dashboard.getByRole('dialog', { name: 'New project' }).waitFor();
        await projectsShot(dashboard, `project-editor-${theme}`);
        await dashboard.getByRole('button', { name: 'Cancel' }).click();
        await dashboard.getByRole('dialog').waitFor({ state: 'detached' });
        await dashboard.getByRole('tab', { name: /^Clients/ }).click();
        await waitRoute(dashboard, 'projects/clients');
        await projectsShot(dashboard, `workspace-clients-${theme}`);
        await dashboard.getByRole('button', { name: 'New client' }).first().click();
        await dashboard.getByRole('dialog', { name: 'New client' }).waitFor();
        await projectsShot(dashboard, `client-editor-${theme}`);
        await dashboard.getByRole('button', { name: 'Cancel' }).click();
        await dashboard.getByRole('dialog').waitFor({ state: 'detached' });

        await dashboard.getByRole('button', { name: 'Open Northwind Studio' }).click();
        await waitRoute(dashboard, `projects/client-${(await invokeIn(main, 'get_clients_local', {}, { activeUser: true })).value.find((c) => c.name === 'Northwind Studio').id}`);
        await dashboard.getByText('2 projects · USD ·', { exact: false }).waitFor();
        await projectsShot(dashboard, `client-page-${theme}`);
        await dashboard.getByRole('button', { name: 'Open Brand Refresh 2025' }).click();
        await waitRoute(dashboard, `projects/${ids.brand}`);
        await dashboard.getByRole('button', { name: /Show details/ }).click();
        await dashboard.getByRole('region', { name: 'Rules' }).waitFor();
        await projectsShot(dashboard, `project-overview-sheet-${theme}`);
        await dashboard.getByRole('complementary', { name: 'Project details' }).getByRole('button', { name: 'Hide details' }).click();
        await dashboard.getByRole('tab', { name: /^Time entries/ }).click();
        await dashboard.getByText('Session log').first().waitFor();
        await projectsShot(dashboard, `project-sessions-${theme}`);
        await dashboard.evaluate(() => window.dispatchEvent(new CustomEvent('newlook:navigate', { detail: 'projects/unassigned' })));
        await waitRoute(dashboard, 'projects/unassigned');
        await dashboard.getByText(/^Time without a project ·/).waitFor();
        await projectsShot(dashboard, `unassigned-${theme}`);
        await dashboard.getByRole('button', { name: 'All projects' }).click();
        await waitRoute(dashboard, 'projects');
      }
      await setTheme(dashboard, 'light');

      // "new-client" opens the dialog on the Clients tab; Cancel leaves "projects/clients".
      await dashboard.evaluate(() => window.dispatchEvent(new CustomEvent('newlook:navigate', { detail: 'projects/new-client' })));
      await dashboard.getByRole('dialog', { name: 'New client' }).waitFor();
      await dashboard.getByRole('button', { name: 'Cancel' }).click();
      await waitRoute(dashboard, 'projects/clients');

      // A project made in the editor shows with its toast and no time.
      await dashboard.getByRole('tab', { name: /^Projects/ }).click();
      await dashboard.getByRole('button', { name: 'New project' }).click();
      await dashboard.getByRole('textbox', { name: /Name/ }).fill('Launch Plan');
      await dashboard.getByRole('textbox', { name: /Name/ }).press('Enter');
      await toast(dashboard, 'Launch Plan created. It appears in every picker.');
      const fresh = rows.getByRole('button', { name: 'Open Launch Plan' });
      assert.match(await fresh.textContent(), /^Launch PlanNo client—0m—Non-billable$/);

      // A rate edit re-prices the native totals of every hour.
      const revenueOf = async (id) => (await invokeIn(main, 'get_project_entries_local', {}, { activeUser: true })).value.find((row) => row.project_id === id);
      assert.deepEqual([(await revenueOf(ids.brand)).duration, (await revenueOf(ids.brand)).revenue], [14400, 320]);
      await brandRow.click();
      await dashboard.getByRole('button', { name: /Edit/ }).click();
      const rate = dashboard.getByPlaceholder('85.00');
      assert.equal(await rate.inputValue(), '80.00');
      await rate.fill('100');
      await dashboard.getByRole('button', { name: 'Save changes' }).click();
      await toast(dashboard, 'Brand Refresh 2025 saved.');
      await waitUntil(async () => Math.abs((await revenueOf(ids.brand)).revenue - 400) < 0.01, 'the re-priced totals');
      await dashboard.locator('.pp-metrics', { hasText: '$400.00' }).waitFor();
    }, { home });
  } finally {
    rmSync(home.base, { recursive: true, force: true });
  }
});

test('deleting a client and a project, the guarded export, the project note and a project made in main', async (t) => {
  const { home, ids, user } = await seededHome(t);
  try {
    await withApp(t, async (app) => {
      const { control } = app;
      const main = app.pages.get('main');
      await signedInMain(control, main, { user, onboard: false });
      const dashboard = await openProjects(app, 'projects/clients');
      const clients = dashboard.getByRole('list', { name: 'Clients' });

      // A client with one project: deleting it returns to the Clients tab, its project under "No client".
      await clients.getByRole('button', { name: 'Open Juniper Labs' }).click();
      await dashboard.getByText('1 project · USD ·', { exact: false }).waitFor();
      await dashboard.getByRole('button', { name: 'More client actions' }).click();
      await dashboard.getByRole('menuitem', { name: /^Delete client/ }).click();
      await dashboard.getByText('Its 1 project stays with every hour, and no client. This cannot be undone.').waitFor();
      await dashboard.getByRole('button', { name: 'Delete', exact: true }).click();
      await toast(dashboard, 'Juniper Labs deleted.');
      await waitRoute(dashboard, 'projects/clients');
      const loose = dashboard.locator('.pp-client-row.is-quiet');
      await loose.filter({ hasText: 'Research' }).waitFor();
      assert.match(await loose.textContent(), /^—No clientProjects without a clientResearch1h 35m/);

      // The 5,700-second project goes; its sessions show under Unassigned.
      await dashboard.getByRole('tab', { name: /^Projects/ }).click();
      await dashboard.getByRole('button', { name: 'Open Research' }).click();
      await waitRoute(dashboard, `projects/${ids.research}`);
      await dashboard.getByRole('button', { name: 'More project actions' }).click();
      await dashboard.getByRole('menuitem', { name: /^Delete project.*Its time moves to Unassigned/ }).click();
      await dashboard.getByRole('button', { name: 'Delete', exact: true }).click();
      await toast(dashboard, 'Research deleted. 1h 35m moved to Unassigned.');
      await waitRoute(dashboard, 'projects');
      await dashboard.getByRole('button', { name: 'Open Unassigned' }).click();
      await waitRoute(dashboard, 'projects/unassigned');
      await dashboard.getByRole('tab', { name: /^Time entries\s*3$/ }).waitFor();
      await dashboard.getByRole('tab', { name: /^Time entries/ }).click();
      await dashboard.getByText('3 sessions', { exact: false }).first().waitFor();

      // The export asks for a path and writes the sessions with their formulas defused.
      await dashboard.getByRole('button', { name: 'All projects' }).click();
      await dashboard.getByRole('button', { name: 'Open Brand Refresh 2025' }).click();
      await waitRoute(dashboard, `projects/${ids.brand}`);
      const file = join(home.base, 'brand-sessions.csv');
      await control.op('dialogs.queue', { answer: file });
      await dashboard.getByRole('button', { name: 'Export project report' }).click();
      await toast(dashboard, '4 sessions exported');
      const csv = readFileSync(file, 'utf8');
      assert.ok(csv.startsWith('\uFEFF'), 'the file starts with a byte order mark');
      assert.ok(!csv.endsWith('\n'));
      const lines = csv.slice(1).split('\r\n');
      assert.equal(lines.length, 5);
      assert.ok(lines.some((line) => line.includes('"\'=SUM(A1) review"')), csv);
      assert.ok(lines.every((line, i) => i === 0 || line.includes('"Brand Refresh 2025"')), csv);

      // A note written on the project page is one of the profile's notes, with the project.
      const card = dashboard.getByRole('region', { name: 'Project note' });
      await card.getByRole('button', { name: 'Add note' }).click();
      await card.getByRole('textbox', { name: 'Project note' }).fill('Send the moodboard on Friday');
      await card.getByRole('button', { name: 'Save note' }).click();
      await card.getByText('Saved to your notes').waitFor();
      const today = dayKey(Date.now());
      const notes = await invokeIn(main, 'get_workbook_notes_range_local', { startDate: dayKey(Date.now() - DAY_MS), endDate: today }, { activeUser: true });
      assert.deepEqual(notes.value.map((n) => [n.body, n.project_id, n.source]), [['Send the moodboard on Friday', ids.brand, 'manual']]);

      // A project made from the main window reaches the dashboard's list unasked.
      await dashboard.getByRole('button', { name: 'All projects' }).click();
      await waitRoute(dashboard, 'projects');
      const made = await invokeIn(main, 'create_project_local', { name: 'From Main' }, { activeUser: true });
      assert.equal(made.ok, true, made.error);
      await main.evaluate(() => window.__e2e.emit('zendaro:data-changed', null, { kind: 'projects' }));
      await dashboard.getByRole('button', { name: 'Open From Main' }).waitFor();
      assert.equal(await routeOf(dashboard), 'projects');
    }, { home });
  } finally {
    rmSync(home.base, { recursive: true, force: true });
  }
});
