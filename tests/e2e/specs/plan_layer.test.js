// The Calendar's plan layer on a seeded Thursday with three planned tasks, two of them under
// tracked sessions, and one task on the board without a day, the page clock pinned to 14:00:
// a drag on the empty day creates a task and opens the editor, a card moves and resizes on the
// quarter hour, a board task dropped on the day is planned there, "Add a block" fills the day and
// then overlaps its last hour, and the editor marks a task done and deletes it.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { test } from 'node:test';
import { installClock, openDashboard, shot, signedInMain, waitUntil, withApp } from '../harness.js';
import { PINNED, SESSIONS, at, dayKey, insert, seededHome } from '../calendar_kit.js';

// Day keys of the seed and of the page are read in one zone.
process.env.TZ = 'UTC';

const iso = (ms) => new Date(ms).toISOString();

// [id, title, project, start, end] on the pinned Thursday; the last has no day.
const TASKS = [
  ['seed-brief', 'Write the brief', 'brand', '09:00', '10:00'],
  ['seed-links', 'Check the links', 'audit', '11:00', '12:00'],
  ['seed-notes', 'Read the notes', null, '13:30', '13:45'],
  ['seed-board', 'Tidy the desk', 'research', null, null],
];

function taskRows(owner, ids) {
  return TASKS.map(([id, title, project, from, to], n) => insert('tasks', {
    id, user_id: owner, project_id: project ? ids[project] : null, title, done_at: null, estimate_minutes: null, archived_at: null,
    created_at: iso(PINNED - 86_400_000 + n * 60_000), updated_at: iso(PINNED - 86_400_000 + n * 60_000),
    planned_date: from ? dayKey(0) : null, start_time: from ? iso(at(0, from)) : null, end_time: to ? iso(at(0, to)) : null, status: 'todo', position: n,
  }));
}

async function setTheme(page, theme) {
  const current = await page.evaluate(() => document.documentElement.dataset.theme ?? 'light');
  if (current === theme) return;
  await page.getByRole('button', { name: theme === 'dark' ? 'Dark theme' : 'Light theme' }).click();
  await page.waitForFunction((t) => document.documentElement.dataset.theme === t, theme);
}

const planShot = (page, name) => shot(page, `plan-layer-${name}`, { heading: 'Calendar', settleMs: 300 });
async function bothThemes(page, name) {
  for (const theme of ['light', 'dark']) {
    await setTheme(page, theme);
    await planShot(page, `${name}-${theme}`);
  }
  await setTheme(page, 'light');
}

const toast = (page, text) => page.locator('.toast', { hasText: text }).waitFor();
const minute = (hhmm) => {
  const [h, m] = hhmm.split(':').map(Number);
  return h * 60 + m;
};

async function openCalendar(app, user) {
  const main = app.pages.get('main');
  await signedInMain(app.control, main, { user, onboard: false });
  await main.getByRole('region', { name: 'Zendaro tracking popup' }).waitFor();
  await installClock(app, { time: new Date(PINNED) });
  await app.context.clock.setFixedTime(new Date(PINNED));
  const dashboard = await openDashboard(app, { page: 'dashboard' });
  await dashboard.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name: 'Calendar' }).click();
  return dashboard;
}

test('the plan layer creates, renames, moves, resizes, plans a dropped task, adds blocks, and marks done and deletes through the editor', async (t) => {
  const { home, user } = await seededHome(t, SESSIONS, { extra: taskRows });
  try {
    await withApp(t, async (app) => {
      const dashboard = await openCalendar(app, user);
      const page = dashboard.getByRole('region', { name: 'Calendar timesheet' });
      const grid = page.getByRole('region', { name: 'Day calendar, 9 AM to 6 PM' });
      const card = (name) => grid.getByRole('button', { name: new RegExp(`^${name}, `) });
      const layer = grid.locator('.plan-layer');
      await card('Write the brief').waitFor();

      // The layer's box, and the y of a minute of the 09:00-18:00 frame on the page.
      const box = async () => layer.boundingBox();
      const yOf = async (hhmm) => {
        const { y, height } = await box();
        return y + ((minute(hhmm) - 540) * height) / 540;
      };
      const label = (locator) => locator.getAttribute('aria-label');
      // For shots in the middle of a gesture, where a press on the theme buttons would end it.
      const rootTheme = (name) => dashboard.evaluate((theme) => void (document.documentElement.dataset.theme = theme), name);

      // Seeded: over-run, covered and missed cards, and the day's totals in the heading.
      assert.equal(await label(card('Write the brief')), 'Write the brief, Brand Refresh, 9:00–10:00 AM, 1h tracked, 1h over. Planned. Press Enter to edit.');
      assert.equal(await label(card('Check the links')), 'Check the links, Site Audit, 11:00 AM–12:00 PM, 45m tracked. Planned. Press Enter to edit.');
      assert.equal(await label(card('Read the notes')), 'Read the notes, Uncategorized, 1:30–1:45 PM. Missed. Press Enter to edit.');
      const heading = grid.locator('.plan-label');
      assert.match(await heading.innerText(), /Your day\s+2h 15m planned · 3h 51m tracked/);
      await dashboard.mouse.move(5, 5);
      await bothThemes(dashboard, 'covered-over-missed');

      // A drag down on the empty 15:00-16:00 draws the "New block" draft, then creates a task there
      // and opens the editor with its title selected.
      const x = (await box()).x + (await box()).width * 0.25;
      await dashboard.mouse.move(x, (await yOf('15:00')) + 2);
      await dashboard.mouse.down();
      await dashboard.mouse.move(x, await yOf('15:30'), { steps: 4 });
      await dashboard.mouse.move(x, (await yOf('16:00')) - 2, { steps: 4 });
      const draft = layer.locator('.plan-draft');
      assert.match(await draft.innerText(), /New block\s+3:00–4:00 PM/);
      for (const theme of ['light', 'dark']) {
        await rootTheme(theme);
        await planShot(dashboard, `draft-${theme}`);
      }
      await rootTheme('light');
      await dashboard.mouse.up();
      const editor = dashboard.getByRole('dialog', { name: 'Edit New task' });
      await editor.waitFor();
      const title = editor.getByRole('textbox', { name: 'Task' });
      await waitUntil(() => title.evaluate((field) => document.activeElement === field && field.selectionStart === 0 && field.selectionEnd === field.value.length && field.value === 'New task'));
      await card('New task').waitFor();
      assert.match(await label(card('New task')), /, 3:00–4:00 PM\. Planned\./);
      // The theme buttons would close the editor as an outside press.
      for (const theme of ['light', 'dark']) {
        await rootTheme(theme);
        await planShot(dashboard, `editor-${theme}`);
      }
      await rootTheme('light');

      // Typing a name and leaving the field renames it.
      await dashboard.keyboard.type('Draft the plan');
      await dashboard.keyboard.press('Enter');
      await card('Draft the plan').waitFor();
      await dashboard.getByRole('dialog', { name: 'Edit Draft the plan' }).getByRole('button', { name: 'Close' }).click();
      await dashboard.getByRole('dialog', { name: /^Edit / }).waitFor({ state: 'detached' });

      // A card dragged 10 px down moves by a quarter hour.
      const drag = async (locator, fromDy, toY) => {
        const b = await locator.boundingBox();
        const startY = fromDy >= 0 ? b.y + fromDy : b.y + b.height + fromDy;
        await dashboard.mouse.move(b.x + b.width * 0.2, startY);
        await dashboard.mouse.down();
        await dashboard.mouse.move(b.x + b.width * 0.2, await toY(startY), { steps: 5 });
        await dashboard.mouse.up();
      };
      await drag(card('Draft the plan'), 14, (y) => y + 10);
      await waitUntil(async () => /, 3:15–4:15 PM\./.test(await label(card('Draft the plan'))));

      // Its bottom edge dragged far into the next task stops at that task's start.
      await drag(card('Check the links'), -3, () => yOf('15:00'));
      await waitUntil(async () => /, 11:00 AM–1:30 PM/.test(await label(card('Check the links'))));
      assert.equal(await dashboard.getByRole('dialog', { name: /^Edit / }).count(), 0);

      // A board task dropped at 16:15 is planned 16:15-17:15.
      const dropY = await yOf('16:15');
      await layer.evaluate((element, { y, id }) => {
        const data = new DataTransfer();
        data.setData('application/x-zendaro-task', id);
        const rect = element.getBoundingClientRect();
        const at = { bubbles: true, cancelable: true, dataTransfer: data, clientX: rect.left + rect.width / 3, clientY: y };
        element.dispatchEvent(new DragEvent('dragover', at));
        element.dispatchEvent(new DragEvent('drop', at));
      }, { y: dropY, id: 'seed-board' });
      await card('Tidy the desk').waitFor();
      assert.match(await label(card('Tidy the desk')), /^Tidy the desk, Research, 4:15–5:15 PM\./);

      // "Add a block" takes the free hour from now, 14:00-15:00 ...
      const add = heading.getByRole('button', { name: 'Add a block' });
      await add.click();
      const added = dashboard.getByRole('dialog', { name: 'Edit New task' });
      await added.waitFor();
      await waitUntil(() => added.getByRole('textbox', { name: 'Task' }).evaluate((field) => document.activeElement === field));
      await dashboard.keyboard.type('Call the client');
      await dashboard.keyboard.press('Enter');
      await card('Call the client').waitFor();
      assert.match(await label(card('Call the client')), /, 2:00–3:00 PM\./);
      await dashboard.keyboard.press('Escape');
      await dashboard.getByRole('dialog', { name: /^Edit / }).waitFor({ state: 'detached' });
      // ... and on the now full day an overlapping task in the frame's last hour.
      await add.click();
      await dashboard.getByRole('dialog', { name: 'Edit New task' }).waitFor();
      assert.match(await label(card('New task')), /, 5:00–6:00 PM\./);
      await dashboard.keyboard.press('Escape');
      await dashboard.getByRole('dialog', { name: /^Edit / }).waitFor({ state: 'detached' });

      // The editor's "Done" strikes the card through.
      // Pressed on its left part: the session drawn inside the slot takes the right.
      await card('Write the brief').click({ position: { x: 90, y: 48 } });
      const brief = dashboard.getByRole('dialog', { name: 'Edit Write the brief' });
      await brief.waitFor();
      assert.equal(await brief.getByRole('slider', { name: 'Starts' }).getAttribute('aria-valuetext'), '09:00');
      await brief.getByRole('radio', { name: 'Done' }).click();
      await card('Write the brief').getByRole('checkbox', { name: 'Reopen Write the brief' }).waitFor();
      await waitUntil(async () => (await card('Write the brief').locator('.plan-card-title').evaluate((node) => getComputedStyle(node).textDecorationLine)) === 'line-through');

      // Pressing another card re-targets the editor instead of closing it.
      await card('Tidy the desk').click({ position: { x: 90, y: 48 } });
      await dashboard.getByRole('dialog', { name: 'Edit Tidy the desk' }).waitFor();

      // "Delete task" removes it and says so.
      await dashboard.getByRole('dialog', { name: 'Edit Tidy the desk' }).getByRole('button', { name: 'Delete task' }).click();
      await toast(dashboard, 'Task deleted');
      await card('Tidy the desk').waitFor({ state: 'detached' });

      // After a reload the new name and the moves are still there.
      await dashboard.reload();
      await dashboard.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name: 'Calendar' }).click();
      await card('Draft the plan').waitFor();
      assert.match(await label(card('Draft the plan')), /, 3:15–4:15 PM\./);
      assert.match(await label(card('Check the links')), /, 11:00 AM–1:30 PM/);
      assert.equal(await card('Tidy the desk').count(), 0);
      await dashboard.mouse.move(5, 5);

      // The Week view draws the same cards in its narrow lanes.
      await page.getByRole('group', { name: 'Calendar view' }).getByRole('button', { name: 'Week' }).click();
      const week = page.getByRole('region', { name: /^Week calendar, / });
      await week.getByRole('button', { name: /^Draft the plan, / }).waitFor();
      await bothThemes(dashboard, 'week');
    }, { home, timezoneId: 'UTC' });
  } finally {
    rmSync(home.base, { recursive: true, force: true });
  }
});
