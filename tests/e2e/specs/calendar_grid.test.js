// The dashboard's Calendar over a week of sessions, app segments and check-in notes written into
// the active profile's store while the host is down: Day view's cards, the hover card, the group of
// short sessions and the drawer, Week view and its lane heads, the date picker and List view.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { answerIn, installClock, onboardedMain, openDashboard, shot, signedInMain, sql, tempHome, withApp } from '../harness.js';

// Day keys of the seed and of the page are read in one zone.
process.env.TZ = 'UTC';

const quote = (value) => (value === null ? 'NULL' : typeof value === 'number' ? String(value) : `'${String(value).replace(/'/g, "''")}'`);
const insert = (table, row) => `INSERT INTO ${table} (${Object.keys(row).join(', ')}) VALUES (${Object.values(row).map(quote).join(', ')});`;
const DAY_MS = 86_400_000;
const MIN = 60_000;
// The page's clock is pinned to 14:00 on a Thursday, so the week around it has days on both sides.
const NOW_DAY = Math.floor(Date.now() / DAY_MS) * DAY_MS;
const THURSDAY = NOW_DAY - ((new Date(NOW_DAY).getUTCDay() + 3) % 7) * DAY_MS;
const PINNED = THURSDAY + 14 * 3_600_000;
const dayKey = (offset) => new Date(THURSDAY - offset * DAY_MS).toISOString().slice(0, 10);
const at = (offset, hhmm) => {
  const [h, m] = hhmm.split(':').map(Number);
  return THURSDAY - offset * DAY_MS + (h * 60 + m) * MIN;
};
const dayMonth = (offset) => new Date(THURSDAY - offset * DAY_MS).toLocaleDateString('en-GB', { day: 'numeric', month: 'short', timeZone: 'UTC' }).replace('Sept', 'Sep');
const fullDay = (offset) => {
  const date = new Date(THURSDAY - offset * DAY_MS);
  const part = (o) => date.toLocaleDateString('en-GB', { ...o, timeZone: 'UTC' });
  return `${part({ weekday: 'long' })} ${part({ day: 'numeric', month: 'long', year: 'numeric' })}`;
};

const firstOfMonth = (months) => {
  const thursday = new Date(THURSDAY);
  const date = new Date(Date.UTC(thursday.getUTCFullYear(), thursday.getUTCMonth() + months, 1, 12));
  const part = (o) => date.toLocaleDateString('en-GB', { ...o, timeZone: 'UTC' });
  return `${part({ weekday: 'long' })} ${part({ day: 'numeric', month: 'long', year: 'numeric' })}`;
};

// [project, day offset, start, seconds, productive, idle, apps [[name, productive]], check-ins [[time, text]]]
const SESSIONS = [
  ['brand', 0, '09:00', 7200, 6400, 800, [['Figma', 4000], ['Slack', 1600], ['Firefox', 800]], [['09:45', 'Drafted the brief'], ['10:30', 'Sent it to Ana']]],
  ['audit', 0, '11:00', 2700, 2400, 300, [['Firefox', 2400]], []],
  ['research', 0, '12:00', 120, 120, 0, [['Code', 120]], []],
  ['research', 0, '12:05', 120, 120, 0, [['Slack', 120]], []],
  ['research', 0, '12:10', 120, 120, 0, [['Code', 120]], []],
  ['research', 0, '12:30', 3600, 3000, 600, [['Code', 3000]], []],
  ['brand', 1, '10:00', 3600, 3300, 300, [['Figma', 3300]], [['10:50', 'Logo variants']]],
  ['audit', 2, '14:00', 3600, 3000, 600, [['Firefox', 3000]], []],
  ['research', 3, '09:30', 2400, 2400, 0, [['Code', 2400]], []],
  ['brand', -1, '13:00', 1800, 1500, 300, [['Figma', 1500]], []],
];

async function seededHome(t) {
  const home = tempHome();
  let user;
  let owner;
  const ids = {};
  await withApp({ name: `${t.name} seed` }, async (app) => {
    const main = app.pages.get('main');
    ({ user } = await onboardedMain(app, main, { prefix: 'calendar' }));
    const call = (cmd, args) => answerIn(main, cmd, args, { activeUser: true });
    owner = await call('get_canonical_user_id');
    for (const [key, name, color] of [['brand', 'Brand Refresh', '#e9a45a'], ['audit', 'Site Audit', '#809de0'], ['research', 'Research', '#60bb98']]) {
      ids[key] = (await call('create_project_local', { name, color, billingMethod: 'none' })).id;
    }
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
    apps.forEach(([name, active], i) => {
      statements.push(insert('app_entries', {
        id: `seed-app-${n}-${i}`, user_id: owner, time_entry_id: entry, app_name: name, window_title: name, start_time: iso(cursor),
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
  return { home, user };
}

async function setTheme(page, theme) {
  const current = await page.evaluate(() => document.documentElement.dataset.theme ?? 'light');
  if (current === theme) return;
  await page.getByRole('button', { name: theme === 'dark' ? 'Dark theme' : 'Light theme' }).click();
  await page.waitForFunction((t) => document.documentElement.dataset.theme === t, theme);
}

const calendarShot = (page, name) => shot(page, `calendar-${name}`, { heading: 'Calendar', settleMs: 300 });

async function bothThemes(page, name, prepare = async () => undefined) {
  for (const theme of ['light', 'dark']) {
    await setTheme(page, theme);
    await prepare();
    await calendarShot(page, `${name}-${theme}`);
  }
  await setTheme(page, 'light');
}

test('the Calendar reads a day and a week of sessions as cards and a table, with hover cards, group panels, the drawer and the date picker', async (t) => {
  const { home, user } = await seededHome(t);
  try {
    await withApp(t, async (app) => {
      const main = app.pages.get('main');
      await signedInMain(app.control, main, { user, onboard: false });
      await main.getByRole('region', { name: 'Zendaro tracking popup' }).waitFor();
      await installClock(app, { time: new Date(PINNED) });
      await app.context.clock.setFixedTime(new Date(PINNED));
      const dashboard = await openDashboard(app, { page: 'dashboard' });
      await dashboard.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name: 'Calendar' }).click();
      const page = dashboard.getByRole('region', { name: 'Calendar timesheet' });
      const grid = page.getByRole('region', { name: 'Day calendar, 9 AM to 6 PM' });
      const brief = grid.getByRole('button', { name: /^Sent it to Ana, Brand Refresh, / });
      await brief.waitFor();

      // Day view: one card per session, the short run folded into one group card.
      const names = await grid.locator('.cal-card').evaluateAll((list) => list.map((b) => b.getAttribute('aria-label')));
      const today = dayMonth(0);
      assert.deepEqual(names, [
        `Sent it to Ana, Brand Refresh, ${today}, 9:00–11:00 AM, 1h 47m active / 13m idle, 2 notes`,
        `No note, Site Audit, ${today}, 11:00–11:45 AM, 40m active / 5m idle`,
        '3 short sessions, 12:00–12:12 PM, 6m tracked, Research. Show them.',
        `No note, Research, ${today}, 12:30–1:30 PM, 50m active / 10m idle`,
      ]);
      assert.match(await brief.innerText(), /9:00–11:00 AM · 2h/);
      assert.match(await brief.innerText(), /Drafted the brief/);
      await bothThemes(dashboard, 'day', () => dashboard.mouse.move(5, 5));

      // The hover card: the session's facts and its notes.
      await brief.hover();
      const facts = dashboard.getByRole('tooltip');
      await facts.waitFor();
      const factsText = await facts.innerText();
      for (const text of ['Sent it to Ana', 'Figma', '1h 47m active', 'Drafted the brief', 'Click for the session’s details']) assert.ok(factsText.includes(text), `${text} in ${factsText}`);
      await bothThemes(dashboard, 'hover', async () => {
        await dashboard.mouse.move(5, 5);
        await brief.hover();
        await facts.waitFor();
      });
      await dashboard.mouse.move(5, 5);

      // The group card opens its panel; a member opens the drawer.
      const group = grid.getByRole('button', { name: /^3 short sessions, / });
      await group.click();
      const panel = dashboard.getByRole('dialog', { name: '3 short sessions' });
      await panel.waitFor();
      assert.equal(await panel.getByRole('button').filter({ hasText: 'Research' }).count(), 3);
      await bothThemes(dashboard, 'group-panel', async () => {
        if (!(await panel.isVisible())) await group.click();
        await panel.waitFor();
      });
      if (!(await panel.isVisible())) await group.click();
      await panel.getByRole('button').filter({ hasText: '12:05' }).click();
      await panel.waitFor({ state: 'detached' });
      const drawer = dashboard.getByRole('dialog', { name: 'Session details' });
      await drawer.waitFor();
      assert.match(await drawer.innerText(), /Research/);
      await drawer.getByRole('button', { name: 'Close panel' }).click();
      await drawer.waitFor({ state: 'hidden' });

      // Week view, and a lane head back to Day on its date.
      const views = page.getByRole('group', { name: 'Calendar view' });
      await views.getByRole('button', { name: 'Week' }).click();
      const week = page.getByRole('region', { name: /^Week calendar, / });
      await week.waitFor();
      assert.match(await page.getByRole('button', { name: 'Calendar date' }).innerText(), new RegExp(`${dayMonth(3)} – ${dayMonth(-3)}`));
      await week.getByRole('button', { name: /^Logo variants, Brand Refresh, / }).waitFor();
      await bothThemes(dashboard, 'week', () => dashboard.mouse.move(5, 5));
      await week.getByRole('button', { name: `Show ${dayMonth(1)}` }).click();
      const yesterday = page.getByRole('region', { name: /^Day calendar, / });
      await yesterday.getByRole('button', { name: `Logo variants, Brand Refresh, ${dayMonth(1)}, 10:00–11:00 AM, 55m active / 5m idle, 1 note` }).waitFor();
      await page.getByRole('button', { name: 'Today', exact: true }).waitFor();

      // The date picker: opened by a click, moved by the keyboard, a day picked.
      const trigger = page.getByRole('button', { name: 'Calendar date' });
      await trigger.click();
      const picker = dashboard.getByRole('dialog', { name: 'Calendar date' });
      await picker.waitFor();
      await bothThemes(dashboard, 'date-picker', async () => {
        if (!(await picker.isVisible())) await trigger.click();
        await picker.waitFor();
      });
      if (!(await picker.isVisible())) await trigger.click();
      await picker.getByRole('button', { name: fullDay(1) }).waitFor();
      await dashboard.keyboard.press('ArrowRight');
      assert.equal(await dashboard.evaluate(() => document.activeElement?.getAttribute('aria-label')), fullDay(0));
      // Page Down and Page Up go to the first of the next and the previous month.
      await dashboard.keyboard.press('PageDown');
      assert.equal(await dashboard.evaluate(() => document.activeElement?.getAttribute('aria-label')), firstOfMonth(1));
      await dashboard.keyboard.press('PageUp');
      assert.equal(await dashboard.evaluate(() => document.activeElement?.getAttribute('aria-label')), firstOfMonth(0));
      await picker.getByRole('button', { name: fullDay(2) }).click();
      await picker.waitFor({ state: 'hidden' });
      await page.getByRole('region', { name: /^Day calendar, / }).getByRole('button', { name: /^No note, Site Audit, .*2:00–3:00 PM/ }).waitFor();

      // List view of today: rows, and the group row opened to its members.
      await page.getByRole('button', { name: 'Today', exact: true }).click();
      await views.getByRole('button', { name: 'List' }).click();
      const table = page.getByRole('table', { name: 'Sessions' });
      await table.getByRole('button', { name: 'Open Sent it to Ana' }).waitFor();
      assert.equal(await table.getByRole('button', { name: /^Open / }).count(), 3);
      await table.getByRole('button', { name: 'Show the 3 short sessions' }).click();
      assert.equal(await table.getByRole('button', { name: /^Open / }).count(), 6);
      await bothThemes(dashboard, 'list', () => dashboard.mouse.move(5, 5));
    }, { home, timezoneId: 'UTC' });
  } finally {
    rmSync(home.base, { recursive: true, force: true });
  }
});
