// The Time reports and Focus & productivity pages over a month of sessions, app segments and a
// check-in written into the active profile's store while the host is down: a range change that
// keeps the figures, a day's timeline, the sections, the CSV export through the save dialog, a
// project row, the analytics navigation, the focus score, the context card and the heatmap's
// keys; then the same pages over an emptied store.
import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { answerIn, installClock, onboardedMain, openDashboard, shot, signedInMain, sql, tempHome, withApp } from '../harness.js';

// Day keys of the seed and of the page are read in one zone.
process.env.TZ = 'UTC';

const quote = (value) => (value === null ? 'NULL' : typeof value === 'number' ? String(value) : `'${String(value).replace(/'/g, "''")}'`);
const insert = (table, row) => `INSERT INTO ${table} (${Object.keys(row).join(', ')}) VALUES (${Object.values(row).map(quote).join(', ')});`;
const DAY_MS = 86_400_000;
const MIN = 60_000;
const TODAY_MS = Math.floor(Date.now() / DAY_MS) * DAY_MS;
// The page's clock is pinned to 14:00 of today.
const PINNED = TODAY_MS + 14 * 3_600_000;
const dayKey = (offset) => new Date(TODAY_MS - offset * DAY_MS).toISOString().slice(0, 10);
const at = (offset, hhmm) => {
  const [h, m] = hhmm.split(':').map(Number);
  return TODAY_MS - offset * DAY_MS + (h * 60 + m) * MIN;
};

// [project, day offset, start, seconds, productive, idle, apps [[name, productive]], check-ins [[time, text]]]
const WEEK = [
  ['brand', 0, '09:00', 5400, 4800, 600,
    [['Slack', 300], ['Code', 300], ['Firefox', 300], ['Mail', 300], ['Notes', 300], ['Figma', 2400], ['Slack', 900]],
    [['09:45', 'Drafted the brief']]],
  ['audit', 0, '11:00', 2700, 2400, 300, [['Firefox', 2400]], []],
  ['research', 0, '12:30', 3600, 3000, 600, [['Code', 3000]], []],
  ['brand', 1, '10:00', 3600, 3300, 300, [['Figma', 3300]], []],
  ['audit', 2, '14:00', 3600, 3000, 600, [['Firefox', 3000]], []],
  ['research', 4, '09:30', 2400, 2400, 0, [['Code', 2400]], []],
  ['brand', 6, '13:00', 1800, 1500, 300, [['Figma', 1500]], []],
];
// The month before the week: two hours from 10:00 on two days of every three, Code then Firefox.
const EARLIER = [];
for (let offset = 7; offset < 30; offset += 1) {
  if (offset % 3 === 0) continue;
  EARLIER.push([offset % 2 === 0 ? 'research' : 'audit', offset, '10:00', 7200, 6600, 600, [['Code', 3600], ['Firefox', 3000]], []]);
}
const SESSIONS = [...WEEK, ...EARLIER];
const inLast = (days) => SESSIONS.filter(([, offset]) => offset < days);
const minutesOf = (sessions) => sessions.reduce((sum, s) => sum + s[3], 0) / 60;
const hm = (minutes) => (minutes % 60 === 0 ? `${minutes / 60}h` : `${Math.floor(minutes / 60)}h ${minutes % 60}m`);

async function seeded(t) {
  const home = tempHome();
  let user;
  let owner;
  const ids = {};
  await withApp({ name: `${t.name} seed` }, async (app) => {
    const main = app.pages.get('main');
    ({ user } = await onboardedMain(app, main, { prefix: 'reports' }));
    const call = (cmd, args) => answerIn(main, cmd, args, { activeUser: true });
    owner = await call('get_canonical_user_id');
    ids.brand = (await call('create_project_local', { name: 'Brand Refresh', color: '#e9a45a', billingMethod: 'hourly', rate: 60 })).id;
    ids.audit = (await call('create_project_local', { name: 'Site Audit', color: '#809de0', billingMethod: 'none' })).id;
    ids.research = (await call('create_project_local', { name: 'Research', color: '#60bb98', billingMethod: 'none' })).id;
  }, { home });

  const db = join(home.env.XDG_DATA_HOME, 'Zendaro', 'profiles', owner, 'data.db');
  const statements = ['BEGIN;'];
  const iso = (ms) => new Date(ms).toISOString();
  SESSIONS.forEach(([key, offset, start, seconds, productive, idle, apps, checkIns], n) => {
    const startMs = at(offset, start);
    const entry = `seed-entry-${n}`;
    statements.push(insert('time_entries', {
      id: entry, user_id: owner, project_id: ids[key], entry_type: 'work', start_time: iso(startMs), end_time: iso(startMs + seconds * 1000),
      duration: seconds, is_active: 0, productive_time: productive, idle_time: idle, break_time: 0, created_at: iso(startMs),
      updated_at: iso(startMs + seconds * 1000), status: 'FINALIZED', total_seconds: seconds, productive_seconds: productive,
      idle_seconds: idle, date_local: dayKey(offset), start_at: startMs, end_at: startMs + seconds * 1000, duration_ms: seconds * 1000,
      productive_ms: productive * 1000, idle_ms: idle * 1000, break_ms: 0,
    }));
    let cursor = startMs;
    apps.forEach(([app, active], i) => {
      statements.push(insert('app_entries', {
        id: `seed-app-${n}-${i}`, user_id: owner, time_entry_id: entry, app_name: app, window_title: app, start_time: iso(cursor),
        end_time: iso(cursor + active * 1000), duration: active, productive_time: active, idle_time: 0, break_time: 0,
        created_at: iso(startMs), updated_at: iso(startMs), project_id: ids[key],
      }));
      cursor += active * 1000;
    });
    checkIns.forEach(([time, text], i) => {
      statements.push(insert('workbook_notes', {
        id: `seed-note-${n}-${i}`, user_id: owner, note_time: iso(at(offset, time)), date_local: dayKey(offset), body: text,
        source: 'check_in', time_entry_id: entry, project_id: ids[key], created_at: iso(at(offset, time)), updated_at: iso(at(offset, time)),
      }));
    });
  });
  statements.push('COMMIT;');
  sql(db, statements.join('\n'));
  return { home, user, ids, db };
}

async function setTheme(page, theme) {
  const current = await page.evaluate(() => document.documentElement.dataset.theme ?? 'light');
  if (current === theme) return;
  await page.getByRole('button', { name: theme === 'dark' ? 'Dark theme' : 'Light theme' }).click();
  await page.waitForFunction((t) => document.documentElement.dataset.theme === t, theme);
}

async function bothThemes(page, name, heading, before = async () => {}) {
  for (const theme of ['light', 'dark']) {
    await setTheme(page, theme);
    await before();
    await shot(page, `${name}-${theme}`, { heading, settleMs: 400 });
  }
  await setTheme(page, 'light');
}

async function analyticsPage(app, user, page) {
  const main = app.pages.get('main');
  await signedInMain(app.control, main, { user, onboard: false });
  await main.getByRole('region', { name: 'Zendaro tracking popup' }).waitFor();
  await installClock(app, { time: new Date(PINNED) });
  await app.context.clock.setFixedTime(new Date(PINNED));
  return openDashboard(app, { page });
}

const waitRoute = (page, route) => page.waitForFunction((r) => document.querySelector('.nl-shell')?.getAttribute('data-route') === r, route);
const toast = (page, text) => page.locator('.toast', { hasText: text }).waitFor();
const shortDate = (offset) => new Date(TODAY_MS - offset * DAY_MS).toLocaleDateString('en-US', { month: 'short', day: 'numeric', timeZone: 'UTC' });
const longDay = (offset) =>
  new Date(TODAY_MS - offset * DAY_MS).toLocaleDateString('en-GB', { weekday: 'long', day: 'numeric', month: 'short', timeZone: 'UTC' }).replace(',', '').replace('Sept', 'Sep');

async function chooseRange(page, label, option) {
  await page.getByRole('button', { name: label }).click();
  await page.getByRole('menuitemradio', { name: new RegExp(`^${option}`) }).click();
}

test('Time reports and Focus & productivity read a month of sessions, keep the figures across a range change and export the range', async (t) => {
  const { home, user, ids, db } = await seeded(t);
  try {
    await withApp(t, async (app) => {
      const { control } = app;
      const dashboard = await analyticsPage(app, user, 'reports');
      await dashboard.locator('#page-content h1').filter({ hasText: 'Time reports' }).waitFor();
      const summary = dashboard.getByRole('region', { name: 'Selected period summary' });
      await summary.getByText(hm(minutesOf(inLast(7))), { exact: true }).waitFor();
      await dashboard.getByText('billable activity', { exact: false }).waitFor();
      await dashboard.getByText('USD · Active time at project rates').waitFor();
      await bothThemes(dashboard, 'reports-last7', 'Time reports');

      // The summary's total is watched from before the change: it never blanks while the month loads.
      await summary.evaluate((node) => {
        window.__totals = [];
        const page = node.closest('.rp-page');
        const note = () => window.__totals.push(`${node.querySelector('.rp-summary-total').textContent}|${page.getAttribute('aria-busy')}`);
        new MutationObserver(note).observe(page, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ['aria-busy'] });
      });
      await chooseRange(dashboard, 'Report date range', 'Last 28 days');
      const monthTotal = hm(minutesOf(inLast(28)));
      await summary.getByText(monthTotal, { exact: true }).waitFor();
      await dashboard.waitForFunction(() => document.querySelector('.rp-page')?.getAttribute('aria-busy') === 'false');
      const seen = await dashboard.evaluate(() => window.__totals);
      assert.ok(seen.every((entry) => !entry.startsWith('\u2014')), seen.join(', '));
      assert.ok(seen.some((entry) => entry === `${hm(minutesOf(inLast(7)))}|true`) || seen[0]?.startsWith(monthTotal), seen.join(', '));
      await dashboard.getByRole('list', { name: 'Last 28 days: active, idle, break and sessions' }).waitFor();
      await bothThemes(dashboard, 'reports-last28', 'Time reports');

      // The latest tracked day's timeline shows at first; a day picked in the allocation replaces it.
      await dashboard.getByRole('region', { name: "Today's timeline" }).waitFor();
      const allocation = dashboard.getByRole('region', { name: 'Daily allocation' });
      await allocation.getByRole('button', { name: `${shortDate(2)}: 1h` }).click();
      const picked = dashboard.getByRole('region', { name: longDay(2) });
      await picked.waitFor();
      await picked.locator('.nl-tl-slot').first().waitFor();
      await bothThemes(dashboard, 'reports-day-timeline', 'Time reports', () => picked.scrollIntoViewIfNeeded());

      // Every section off: the summary stays, and its button opens the dialog again.
      await dashboard.getByRole('button', { name: 'Choose the sections on this page' }).click();
      const dialog = dashboard.getByRole('dialog', { name: 'Sections on this page' });
      await dialog.getByText('Show or hide sections.').waitFor();
      // The theme switch is a press outside the dialog, which closes it: it is opened again for each shot.
      const sectionsOpen = async () => {
        if ((await dialog.count()) === 0) await dashboard.getByRole('button', { name: 'Choose the sections on this page' }).click();
        await dialog.waitFor();
      };
      await bothThemes(dashboard, 'reports-sections-dialog', 'Time reports', sectionsOpen);
      await sectionsOpen();
      for (const name of ['Daily allocation', 'Projects & apps', 'Active % over time', 'Session log']) {
        await dialog.getByRole('switch', { name }).click();
      }
      await dashboard.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      await dashboard.getByText('Your summary is still here.').waitFor();
      assert.equal(await dashboard.getByRole('region', { name: 'Session log' }).count(), 0);
      await bothThemes(dashboard, 'reports-no-sections', 'Time reports');
      await dashboard.getByRole('button', { name: 'Choose sections', exact: true }).click();
      await dialog.waitFor();
      for (const name of ['Daily allocation', 'Projects & apps', 'Active % over time', 'Session log']) {
        await dialog.getByRole('switch', { name }).click();
      }
      await dashboard.keyboard.press('Escape');
      await dashboard.getByRole('region', { name: 'Session log' }).waitFor();

      // The export goes through the save dialog and writes the month's sessions.
      const file = join(home.base, 'month.csv');
      await control.op('dialogs.queue', { answer: file });
      await dashboard.getByRole('button', { name: 'Export time report' }).click();
      const count = inLast(28).length;
      await toast(dashboard, `Exported ${count} sessions`);
      const csv = readFileSync(file, 'utf8');
      assert.ok(csv.startsWith('\uFEFF"Date","Project","Session","Start","End","Tracked minutes","Active minutes","Idle minutes","Break minutes"'), csv.slice(0, 120));
      assert.equal(csv.slice(1).split('\r\n').length, count + 1);

      // The analytics navigation leads to Focus & productivity, on the same range.
      await dashboard.getByRole('navigation', { name: 'Analytics pages' }).getByRole('button', { name: 'Focus & productivity' }).click();
      await waitRoute(dashboard, 'analytics');
      await dashboard.locator('#page-content h1').filter({ hasText: 'Focus & productivity' }).waitFor();
      await dashboard.getByRole('img', { name: /^Concept productivity score \d+ out of 100$/ }).waitFor();
      const tracked = new Set(inLast(28).map((s) => s[1])).size;
      await dashboard.getByText(`Your productivity rhythm · ${tracked} tracked days`).waitFor();
      const context = dashboard.getByRole('region', { name: 'Context switching' });
      await context.getByText('Code → Firefox').waitFor();
      await context.getByRole('button', { name: /^Context timeline · / }).click();
      await context.getByText('New context').first().waitFor();
      await bothThemes(dashboard, 'focus-last28', 'Focus & productivity');

      // The heatmap holds one tab stop, Monday 09:00; two rows down and End lands on Wednesday 23:00.
      const heat = dashboard.getByRole('group', { name: 'Focus heatmap' });
      await heat.scrollIntoViewIfNeeded();
      const stop = heat.locator('button[tabindex="0"]');
      assert.equal(await stop.count(), 1);
      assert.match(await stop.getAttribute('aria-label'), /^Mon, (09:00|9 AM): /);
      await stop.focus();
      await dashboard.keyboard.press('ArrowDown');
      await dashboard.keyboard.press('ArrowDown');
      await dashboard.keyboard.press('End');
      const focused = await dashboard.evaluate(() => document.activeElement?.getAttribute('aria-label'));
      assert.match(focused, /^Wed, (23:00|11 PM): \d+ active minutes per hour on average$/);
      await dashboard.getByRole('region', { name: 'Focus heatmap' }).getByText(focused).waitFor();
      await bothThemes(dashboard, 'focus-heatmap', 'Focus & productivity');

      // Back on Time reports, a project row opens its project page.
      await dashboard.getByRole('navigation', { name: 'Analytics pages' }).getByRole('button', { name: 'Time reports' }).click();
      await waitRoute(dashboard, 'reports');
      await dashboard.getByRole('region', { name: 'Time by project' }).getByRole('button', { name: /Brand Refresh/ }).click();
      await waitRoute(dashboard, `projects/${ids.brand}`);
    }, { home });

    // The same pages over an emptied store.
    sql(db, 'DELETE FROM app_entries; DELETE FROM workbook_notes; DELETE FROM time_entries;');
    await withApp(t, async (app) => {
      const dashboard = await analyticsPage(app, user, 'reports');
      await dashboard.locator('#page-content h1').filter({ hasText: 'Time reports' }).waitFor();
      await dashboard.getByRole('region', { name: 'Selected period summary' }).getByText('0m', { exact: true }).waitFor();
      await dashboard.getByText('No sessions in this period').waitFor();
      assert.equal(await dashboard.getByText('billable activity', { exact: false }).count(), 0);
      await bothThemes(dashboard, 'reports-empty', 'Time reports');
      await dashboard.getByRole('navigation', { name: 'Analytics pages' }).getByRole('button', { name: 'Focus & productivity' }).click();
      await dashboard.locator('#page-content h1').filter({ hasText: 'Focus & productivity' }).waitFor();
      await dashboard.getByRole('region', { name: 'Context switching' }).getByText('No app handoffs in this period yet').waitFor();
      await dashboard.getByText('Still taking shape').waitFor();
      await bothThemes(dashboard, 'focus-empty', 'Focus & productivity');
    }, { home });
  } finally {
    rmSync(home.base, { recursive: true, force: true });
  }
});
