// The dashboard's Calendar over a week of sessions, app segments and check-in notes written into
// the active profile's store while the host is down: Day view's cards, the hover card, the group of
// short sessions and the drawer, Week view and its lane heads, the date picker and List view.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { test } from 'node:test';
import { installClock, openDashboard, shot, signedInMain, withApp } from '../harness.js';
import { PINNED, dayMonth, firstOfMonth, fullDay, seededHome } from '../calendar_kit.js';

// Day keys of the seed and of the page are read in one zone.
process.env.TZ = 'UTC';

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
