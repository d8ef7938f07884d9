// The dashboard's Tasks board over twenty tasks written into the active profile's store while the
// host is down: column counts, adding, ticking (kept after a reload), dragging under the board's own
// type, and the task popover's name, day, project and delete, each checked in the store.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { answerIn, onboardedMain, openDashboard, shot, signedInMain, sql, tempHome, waitUntil, withApp } from '../harness.js';

// Day keys of the seed and of the page are read in one zone.
process.env.TZ = 'UTC';

const quote = (value) => (value === null ? 'NULL' : typeof value === 'number' ? String(value) : `'${String(value).replace(/'/g, "''")}'`);
const insert = (table, row) => `INSERT INTO ${table} (${Object.keys(row).join(', ')}) VALUES (${Object.values(row).map(quote).join(', ')});`;
const DAY_MS = 86_400_000;
const TODAY_MS = Math.floor(Date.now() / DAY_MS) * DAY_MS;
const dayKey = (offset) => new Date(TODAY_MS + offset * DAY_MS).toISOString().slice(0, 10);
const iso = (ms) => new Date(ms).toISOString();

// 8 to do, 5 in progress, 5 done lately and 2 done too long ago to show; some with a day, some
// with a slot on it, spread over two projects and none.
function seedTasks(owner, projects) {
  const rows = [];
  const add = (title, status, { project = null, day = null, slot = null, doneDaysAgo = null } = {}) => {
    const n = rows.length;
    const stamp = iso(TODAY_MS - 20 * DAY_MS + n * 60_000);
    const doneAt = doneDaysAgo === null ? null : iso(TODAY_MS - doneDaysAgo * DAY_MS + 3_600_000);
    const start = day !== null && slot !== null ? TODAY_MS + day * DAY_MS + slot * 3_600_000 : null;
    rows.push(insert('tasks', {
      id: `seed-task-${String(n).padStart(2, '0')}`, user_id: owner, project_id: project, title, done_at: doneAt, estimate_minutes: null,
      archived_at: null, created_at: stamp, updated_at: doneAt ?? stamp, planned_date: day === null ? null : dayKey(day),
      start_time: start === null ? null : iso(start), end_time: start === null ? null : iso(start + 3_600_000), status, position: n,
    }));
  };
  const [deep, errands] = projects;
  add('Draft the proposal', 'todo', { project: deep });
  add('Book the venue', 'todo', { project: errands, day: 0 });
  add('Call the printer', 'todo', { project: errands, day: 0, slot: 9 });
  add('Sketch the logo', 'todo', { project: deep, day: 1, slot: 14 });
  add('Read the contract', 'todo', { day: 3 });
  add('Order paper', 'todo', { project: errands });
  add('Plan the sprint', 'todo', { project: deep });
  add('Tidy the inbox', 'todo');
  add('Review the budget', 'doing', { project: deep, day: 0, slot: 11 });
  add('Write the newsletter', 'doing', { project: deep });
  add('Fix the website footer', 'doing', { project: errands, day: 2 });
  add('Answer the survey', 'doing');
  add('Edit the video', 'doing', { project: deep, day: -1, slot: 10 });
  add('Send the invoices', 'done', { project: errands, doneDaysAgo: 1 });
  add('File the receipts', 'done', { project: errands, doneDaysAgo: 3 });
  add('Update the roadmap', 'done', { project: deep, day: -2, slot: 15, doneDaysAgo: 2 });
  add('Clean the desk', 'done', { doneDaysAgo: 6 });
  add('Renew the domain', 'done', { project: deep, doneDaysAgo: 13 });
  add('Archive last year', 'done', { doneDaysAgo: 20 });
  add('Move the servers', 'done', { project: deep, doneDaysAgo: 30 });
  return rows;
}

async function setTheme(page, theme) {
  const current = await page.evaluate(() => document.documentElement.dataset.theme ?? 'light');
  if (current === theme) return;
  await page.getByRole('button', { name: theme === 'dark' ? 'Dark theme' : 'Light theme' }).click();
  await page.waitForFunction((t) => document.documentElement.dataset.theme === t, theme);
}

async function bothThemes(page, name, options = {}) {
  for (const theme of ['light', 'dark']) {
    await setTheme(page, theme);
    await shot(page, `tasks-board-${name}-${theme}`, { settleMs: 200, ...options });
  }
  await setTheme(page, 'light');
}

test('the Tasks board adds, ticks, drags and edits tasks, and every change reaches the store', async (t) => {
  const home = tempHome();
  try {
    let user;
    let owner;
    const projects = [];
    await withApp({ name: `${t.name} seed` }, async (app) => {
      const main = app.pages.get('main');
      ({ user } = await onboardedMain(app, main, { prefix: 'board' }));
      const call = (cmd, args) => answerIn(main, cmd, args, { activeUser: true });
      owner = await call('get_canonical_user_id');
      for (const [name, color] of [['Deep Work', '#e9a45a'], ['Errands', '#5a8fe9']]) {
        projects.push((await call('create_project_local', { name, color, billingMethod: 'none' })).id);
      }
    }, { home });
    const db = join(home.env.XDG_DATA_HOME, 'Zendaro', 'profiles', owner, 'data.db');
    sql(db, ['BEGIN;', ...seedTasks(owner, projects), 'COMMIT;'].join('\n'));

    await withApp(t, async (app) => {
      const main = app.pages.get('main');
      await signedInMain(app.control, main, { user, onboard: false });
      await main.getByRole('region', { name: 'Zendaro tracking popup' }).waitFor();
      const dashboard = await openDashboard(app, { page: 'board' });
      await dashboard.locator('#page-content h1').filter({ hasText: 'Tasks board' }).waitFor();
      const stored = async (title) => (await answerIn(dashboard, 'get_tasks_local')).find((task) => task.title === title);
      const column = (name) => dashboard.getByRole('region', { name, exact: true });
      const card = (name, title) => column(name).getByRole('button', { name: title, exact: true });
      const count = (name) => column(name).locator('.nl-board-count');

      await card('Done', 'Renew the domain').waitFor();
      assert.deepEqual([await count('To do').textContent(), await count('In progress').textContent(), await count('Done').textContent()], ['8', '5', '5']);
      assert.equal(await column('Done').getByText('Move the servers').count(), 0, 'done a month ago: left out');
      await bothThemes(dashboard, 'columns');

      // Adding: the card appears in "To do" and the field stays open for the next one.
      await column('To do').getByRole('button', { name: 'Add a task' }).click();
      const field = dashboard.getByRole('textbox', { name: 'New task' });
      await field.fill('Write the brief');
      await field.press('Enter');
      await card('To do', 'Write the brief').waitFor();
      assert.equal(await field.inputValue(), '');
      assert.equal(await field.evaluate((element) => element === document.activeElement), true);
      assert.equal((await stored('Write the brief')).status, 'todo');
      await field.fill('Next one');
      await bothThemes(dashboard, 'add-field');
      await field.press('Escape');
      assert.equal(await field.count(), 0);
      assert.equal(await stored('Next one'), undefined);

      // Ticking moves the card to "Done", and a reload shows it there still.
      await card('To do', 'Order paper').getByRole('checkbox', { name: 'Finish Order paper' }).click();
      await card('Done', 'Order paper').waitFor();
      assert.equal((await stored('Order paper')).status, 'done');
      await dashboard.reload();
      await card('Done', 'Order paper').waitFor();
      assert.equal(await count('Done').textContent(), '6');

      // Dragging under the board's own type: the stored status follows the column.
      await card('To do', 'Draft the proposal').dragTo(column('In progress'));
      await card('In progress', 'Draft the proposal').waitFor();
      assert.equal((await stored('Draft the proposal')).status, 'doing');

      // The popover: rename, a day, another project, each stored; then delete.
      let dialog = dashboard.getByRole('dialog', { name: 'Edit Sketch the logo' });
      // The theme buttons lie outside the popover, and a press there closes it: open it per theme.
      for (const theme of ['dark', 'light']) {
        await setTheme(dashboard, theme);
        await card('To do', 'Sketch the logo').click();
        await dialog.waitFor();
        await shot(dashboard, `tasks-board-popover-${theme}`, { settleMs: 200 });
        await dialog.getByRole('button', { name: 'Project: Deep Work' }).click();
        await dashboard.getByRole('listbox', { name: 'Project' }).waitFor();
        await shot(dashboard, `tasks-board-project-list-${theme}`, { settleMs: 200 });
        // Escape closes the list first, then the popover.
        await dashboard.keyboard.press('Escape');
        await dashboard.getByRole('listbox', { name: 'Project' }).waitFor({ state: 'detached' });
        assert.equal(await dialog.count(), 1);
        await dashboard.keyboard.press('Escape');
        await dialog.waitFor({ state: 'detached' });
      }
      await card('To do', 'Sketch the logo').click();
      assert.equal(await dialog.getByRole('radio', { name: 'Tomorrow' }).getAttribute('aria-checked'), 'true');
      const title = dialog.getByRole('textbox', { name: 'Task' });
      await title.fill('Sketch the new logo');
      await title.press('Enter');
      await waitUntil(async () => (await stored('Sketch the new logo')) ?? null, 'the renamed task stored');
      dialog = dashboard.getByRole('dialog', { name: 'Edit Sketch the new logo' });
      await dialog.getByRole('radio', { name: 'Today' }).click();
      await waitUntil(async () => (await stored('Sketch the new logo')).planned_date === dayKey(0) || null, 'the day stored');
      const moved = await stored('Sketch the new logo');
      assert.deepEqual([moved.start_time, moved.end_time], [null, null], 'a new day drops the slot');
      await dialog.getByRole('radio', { name: 'Tomorrow' }).click();
      await waitUntil(async () => (await stored('Sketch the new logo')).planned_date === dayKey(1) || null, 'tomorrow stored');
      await dialog.getByRole('button', { name: 'Project: Deep Work' }).click();
      const list = dashboard.getByRole('listbox', { name: 'Project' });
      await list.getByRole('option', { name: 'Errands' }).click();
      await waitUntil(async () => (await stored('Sketch the new logo')).project_id === projects[1] || null, 'the project stored');
      await dialog.getByRole('button', { name: 'Project: Errands' }).waitFor();
      await dialog.getByRole('button', { name: 'Delete task' }).click();
      await waitUntil(async () => (await stored('Sketch the new logo')) === undefined || null, 'the task deleted');
      assert.equal(await dialog.count(), 0);
      assert.equal(await card('To do', 'Sketch the new logo').count(), 0);
      await shot(dashboard, 'tasks-board-after');
    }, { home });
  } finally {
    rmSync(home.base, { recursive: true, force: true });
  }
});
