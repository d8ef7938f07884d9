// The dashboard's Calendar page over a week of sessions, app segments and check-in notes on three
// projects, twenty tasks and a calendar-fed block, written into the active profile's store while
// the host is down: the four views with their totals, search and the project filter, the empty
// states, the export through the save dialog, the Board filtered by project, the way to the
// Workbook and back, and the sample Today plan. A second case reads a profile whose sessions cannot
// be read, and one with nothing tracked.
import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { installClock, openDashboard, shot, signedInMain, sql, waitUntil, withApp } from '../harness.js';
import { PINNED, SESSIONS, at, dayKey, dayMonth, insert, seededHome } from '../calendar_kit.js';

// Day keys of the seed and of the page are read in one zone.
process.env.TZ = 'UTC';

const DAY_MS = 86_400_000;
const iso = (ms) => new Date(ms).toISOString();
const MONDAY = dayKey(3);

// The kit's week, a Tuesday session titled by a note a spreadsheet would run, and two sessions
// under a minute on the Saturday before the week.
const WEEK = [
  ...SESSIONS,
  ['audit', 2, '16:00', 1800, 1500, 300, [['Slack', 1500]], [], '=HYPERLINK(1)'],
  ['research', 5, '10:00', 30, 30, 0, [['Code', 30]], []],
  ['research', 5, '10:05', 20, 20, 0, [['Code', 20]], []],
];

// [title, status, project, day offset or null, slot hour or null]
const TASKS = [
  ['Draft the brief', 'todo', 'brand', 0, 15],
  ['Review the audit notes', 'doing', 'audit', 0, 10],
  ['Sketch logo ideas', 'todo', 'brand', 1, 14],
  ['Read the research paper', 'todo', 'research', 2, 9],
  ['Outline the report', 'todo', 'research', null, null],
  ['Book the venue', 'todo', 'brand', 0, null],
  ['Email the client', 'doing', 'audit', null, null],
  ['Plan next sprint', 'todo', null, null, null],
  ['Check the links', 'todo', 'audit', -1, 11],
  ['Collect references', 'doing', 'research', null, null],
  ['Update the style guide', 'done', 'brand', null, null],
  ['File the audit', 'done', 'audit', null, null],
  ['Tidy the notes', 'todo', null, null, null],
  ['Summarise findings', 'todo', 'research', 3, null],
  ['Prepare the deck', 'doing', 'brand', -2, 10],
  ['Send the invoice', 'done', null, null, null],
  ['Interview users', 'todo', 'research', 1, 16],
  ['Fix the footer', 'todo', 'audit', null, null],
  ['Choose the fonts', 'todo', 'brand', null, null],
  ['Write the summary', 'doing', 'research', null, null],
];

function planRows(owner, ids) {
  const rows = TASKS.map(([title, status, project, day, hour], n) => {
    const stamp = iso(PINNED - 10 * DAY_MS + n * 60_000);
    const start = day !== null && hour !== null ? at(day, `${String(hour).padStart(2, '0')}:00`) : null;
    const doneAt = status === 'done' ? iso(PINNED - DAY_MS) : null;
    return insert('tasks', {
      id: `seed-task-${String(n).padStart(2, '0')}`, user_id: owner, project_id: project ? ids[project] : null, title, done_at: doneAt,
      estimate_minutes: null, archived_at: null, created_at: stamp, updated_at: doneAt ?? stamp, planned_date: day === null ? null : dayKey(day),
      start_time: start === null ? null : iso(start), end_time: start === null ? null : iso(start + 3_600_000), status, position: n,
    });
  });
  const block = (id, title, source, from, to) => insert('plan_blocks', {
    id, user_id: owner, project_id: ids.brand, title, start_time: iso(at(0, from)), end_time: iso(at(0, to)), source,
    feed_id: source === 'calendar' ? 'feed-1' : null, external_id: source === 'calendar' ? 'event-1' : null, created_at: iso(PINNED - DAY_MS), updated_at: iso(PINNED - DAY_MS),
  });
  // A block made in the app is never drawn nor counted, even when the range read returns it.
  rows.push(block('seed-block-feed', 'Client call', 'calendar', '16:00', '16:30'), block('seed-block-own', 'Hidden block', 'zendaro', '17:00', '18:00'));
  return rows;
}

const minutesText = (m) => (m < 60 ? `${m}m` : m % 60 === 0 ? `${m / 60}h` : `${Math.floor(m / 60)}h ${m % 60}m`);
const trackedOf = (sessions) => minutesText(Math.round(sessions.reduce((sum, s) => sum + s[3], 0) / 60));
const onDay = (offset) => WEEK.filter((s) => s[1] === offset);
const inWeek = WEEK.filter((s) => s[1] >= -3 && s[1] <= 3);
const plannedOn = (offsets) => TASKS.filter((t) => t[4] !== null && offsets.includes(t[3])).length * 60 + (offsets.includes(0) ? 30 : 0);
const WEEK_OFFSETS = [3, 2, 1, 0, -1, -2, -3];

async function setTheme(page, theme) {
  const current = await page.evaluate(() => document.documentElement.dataset.theme ?? 'light');
  if (current === theme) return;
  await page.getByRole('button', { name: theme === 'dark' ? 'Dark theme' : 'Light theme' }).click();
  await page.waitForFunction((t) => document.documentElement.dataset.theme === t, theme);
}

async function bothThemes(page, name) {
  for (const theme of ['light', 'dark']) {
    await setTheme(page, theme);
    await page.mouse.move(5, 5);
    await shot(page, `calendar-page-${name}-${theme}`, { heading: 'Calendar', settleMs: 300 });
  }
  await setTheme(page, 'light');
}

const waitRoute = (page, route) => page.waitForFunction((r) => document.querySelector('.nl-shell')?.getAttribute('data-route') === r, route);
const toast = (page, text) => page.locator('.toast', { hasText: text }).waitFor();

async function openCalendar(app, user) {
  const main = app.pages.get('main');
  await signedInMain(app.control, main, { user, onboard: false });
  await main.getByRole('region', { name: 'Zendaro tracking popup' }).waitFor();
  await installClock(app, { time: new Date(PINNED) });
  await app.context.clock.setFixedTime(new Date(PINNED));
  const dashboard = await openDashboard(app, { page: 'dashboard' });
  await dashboard.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name: 'Calendar' }).click();
  return { dashboard, page: dashboard.getByRole('region', { name: 'Calendar timesheet' }) };
}

test('the Calendar page filters, searches, totals and exports a week of sessions, shows its Board and empty states, reaches the Workbook and back, and opens the sample plan', async (t) => {
  const { home, user } = await seededHome(t, WEEK, { extra: planRows });
  try {
    await withApp(t, async (app) => {
      const { dashboard, page } = await openCalendar(app, user);
      const totals = page.locator('.cal-totals-line');
      const side = page.locator('.cal-totals-side');
      const views = page.getByRole('group', { name: 'Calendar view' });
      const grid = page.getByRole('region', { name: /^Day calendar, / });
      await grid.getByRole('button', { name: /^Sent it to Ana, Brand Refresh, / }).waitFor();

      // Day view: today's sessions and what is planned on today (the feed's block, not the app's own).
      const dayLine = `${trackedOf(onDay(0))} tracked · ${onDay(0).length} sessions · ${minutesText(plannedOn([0]))} planned`;
      await totals.filter({ hasText: dayLine }).waitFor();
      assert.equal(await side.innerText(), 'Today’s sessions');
      const legend = await page.locator('.cal-footer').innerText();
      for (const text of ['Planned', 'Active', 'Idle', 'Break', 'Your plan and your tracked sessions · Local time']) assert.ok(legend.includes(text), legend);
      assert.equal(await page.getByRole('button', { name: 'Today’s timeline' }).count(), 1);

      // The filter bar: searching "slack" keeps the sessions that used it, and the totals follow.
      const filterButton = page.getByRole('button', { name: 'Filter calendar' });
      await filterButton.click();
      const search = page.getByRole('searchbox', { name: 'Search calendar sessions' });
      assert.equal(await search.getAttribute('placeholder'), 'Find a session, note or app');
      const projectButtons = page.getByRole('group', { name: 'Calendar project filter' }).getByRole('button');
      // In the project list's own order (newest first), between "All projects" and "Unassigned".
      assert.deepEqual(await projectButtons.allInnerTexts(), ['All projects', 'Research', 'Site Audit', 'Brand Refresh', 'Unassigned']);
      await bothThemes(dashboard, 'filter-bar');
      await search.fill('slack');
      const slack = onDay(0).filter((s) => s[6].some(([name]) => name === 'Slack'));
      await totals.filter({ hasText: `${trackedOf(slack)} tracked · ${slack.length} sessions` }).waitFor();
      assert.equal(await grid.locator('.cal-card').count(), slack.length);
      await page.locator('.cal-filter-dot').waitFor();
      await page.getByRole('button', { name: 'Clear', exact: true }).click();
      await totals.filter({ hasText: dayLine }).waitFor();
      assert.equal(await page.locator('.cal-filter-dot').count(), 0);

      // A project button: only that project's sessions.
      await projectButtons.filter({ hasText: 'Research' }).click();
      const research = onDay(0).filter((s) => s[0] === 'research');
      await totals.filter({ hasText: `${trackedOf(research)} tracked · ${research.length} sessions` }).waitFor();

      // The Board, filtered by the same project: only its tasks.
      await views.getByRole('button', { name: 'Board' }).click();
      const board = page.locator('.nl-board');
      await board.locator('.nl-board-card').first().waitFor();
      const researchTasks = TASKS.filter((task) => task[2] === 'research').map((task) => task[0]).sort();
      const cards = await board.locator('.nl-board-card').allInnerTexts();
      assert.deepEqual(cards.map((text) => researchTasks.find((title) => text.includes(title))).sort(), researchTasks, cards.join(' | '));
      for (const text of cards) assert.ok(text.includes('Research'), text);
      assert.equal(await page.locator('.cal-footer').count(), 0);
      await bothThemes(dashboard, 'board');
      await page.getByRole('button', { name: 'Clear', exact: true }).click();
      await waitUntil(async () => (await board.locator('.nl-board-card').count()) === TASKS.length, 'every task on the board');

      // Week view: the week's totals and what is planned on its seven days.
      await views.getByRole('button', { name: 'Week' }).click();
      const weekLine = `${trackedOf(inWeek)} tracked · ${inWeek.length} sessions · ${minutesText(plannedOn(WEEK_OFFSETS))} planned`;
      await totals.filter({ hasText: weekLine }).waitFor();
      assert.equal(await side.innerText(), 'Your week, at a glance');

      // The export: the save dialog offers the Monday's name; the file is guarded.
      const file = join(home.base, 'week.csv');
      await app.control.op('dialogs.queue', { answer: file });
      await page.getByRole('button', { name: 'Export calendar' }).click();
      await toast(dashboard, `Exported ${inWeek.length} sessions`);
      const asked = await app.control.op('dialogs.asked');
      assert.equal(asked.at(-1).start, `zendaro-sessions-${MONDAY}.csv`);
      const csv = readFileSync(file, 'utf8');
      assert.ok(csv.startsWith('\uFEFF"Date","Project","Session","Start","End","Tracked minutes","Active minutes","Idle minutes","Break minutes"\r\n'), csv.slice(0, 140));
      assert.equal(csv.slice(1).split('\r\n').length, inWeek.length + 1);
      assert.ok(csv.includes(`"${dayKey(2)}","Site Audit","'=HYPERLINK(1)","16:00","16:30","30","25","5","0"`), csv);
      assert.ok(!csv.endsWith('\r\n'));

      // List view of today: the table, no planned minutes in its totals and no "Planned" key.
      await views.getByRole('button', { name: 'List' }).click();
      await page.getByRole('table', { name: 'Sessions' }).getByRole('button', { name: 'Open Sent it to Ana' }).waitFor();
      await totals.filter({ hasText: new RegExp(`^${trackedOf(onDay(0))} tracked · ${onDay(0).length} sessions$`) }).waitFor();
      assert.ok(!(await page.locator('.cal-footer').innerText()).includes('Planned'));

      // Filters hiding every session of the day (the bar stays open across views).
      await search.fill('no session is called this');
      await page.getByRole('heading', { name: 'No matching sessions' }).waitFor();
      await page.getByText('Try another app, session name or project.').waitFor();
      await bothThemes(dashboard, 'empty-no-match');
      await page.getByRole('button', { name: 'Clear filters' }).click();
      await page.getByRole('table', { name: 'Sessions' }).waitFor();
      assert.equal(await search.inputValue(), '');
      await filterButton.click();

      // A later day with nothing tracked, in List view.
      await page.getByRole('button', { name: 'Next day' }).click();
      await page.getByRole('button', { name: 'Next day' }).click();
      await page.getByRole('heading', { name: 'This day hasn’t happened yet' }).waitFor();
      await page.getByText('Its sessions appear here once you track them.').waitFor();
      await bothThemes(dashboard, 'empty-future');
      // The same day in Day view is the grid, to plan on.
      await views.getByRole('button', { name: 'Day' }).click();
      await page.getByRole('region', { name: /^Day calendar, / }).waitFor();
      await page.getByRole('button', { name: 'Back to today' }).waitFor({ state: 'detached' });
      await page.getByRole('button', { name: 'Today', exact: true }).click();

      // Only sessions under a minute: the Saturday before the week, in Day view.
      for (let i = 0; i < 5; i += 1) await page.getByRole('button', { name: 'Previous day' }).click();
      await page.getByRole('heading', { name: 'Only sessions under a minute' }).waitFor();
      await page.getByText('2 sessions under a minute: too short to draw, still counted in the total.').waitFor();
      await totals.filter({ hasText: '1m tracked · 2 sessions · 2 under a minute, not drawn' }).waitFor();
      await bothThemes(dashboard, 'empty-short');

      // A past week with nothing tracked and nothing planned; "Back to today" returns.
      await views.getByRole('button', { name: 'Week' }).click();
      await page.getByRole('button', { name: 'Previous week' }).click();
      await page.getByRole('heading', { name: 'Nothing tracked this week' }).waitFor();
      await page.getByText('Pick another date, or go back to today.').waitFor();
      await bothThemes(dashboard, 'empty-past-week');
      await page.getByRole('button', { name: 'Back to today' }).click();
      await totals.filter({ hasText: weekLine }).waitFor();
      assert.equal(await page.getByRole('button', { name: 'Today', exact: true }).count(), 0);

      // "Edit entries" opens the Workbook on the calendar's day; "Back to calendar" returns to the same view and day.
      await page.getByRole('button', { name: `Show ${dayMonth(1)}` }).click();
      await page.getByRole('region', { name: /^Day calendar, / }).getByRole('button', { name: /^Logo variants, / }).waitFor();
      await page.getByRole('button', { name: 'Edit entries' }).click();
      await waitRoute(dashboard, 'calendar/edit');
      await dashboard.getByRole('heading', { name: 'Edit entries' }).waitFor();
      await dashboard.waitForFunction((day) => document.querySelector('input[aria-label="Pick a day"]')?.value === day, dayKey(1));
      assert.equal(await dashboard.evaluate(() => document.getElementById('page-content').scrollTop), 0);
      await dashboard.getByRole('button', { name: 'Back to calendar' }).click();
      await waitRoute(dashboard, 'calendar');
      await page.getByRole('region', { name: /^Day calendar, / }).getByRole('button', { name: /^Logo variants, / }).waitFor();
      assert.equal(await views.getByRole('button', { name: 'Day' }).getAttribute('aria-pressed'), 'true');

      // "Your plan": the sample panel, whose ticks live there only.
      await page.getByRole('button', { name: 'Today', exact: true }).click();
      await page.getByRole('button', { name: 'Your plan' }).click();
      const plan = page.getByRole('complementary', { name: 'Today plan' });
      await plan.getByText('A little direction.').waitFor();
      await plan.getByText('1 of 3 complete').waitFor();
      await bothThemes(dashboard, 'today-plan');
      await plan.getByRole('checkbox', { name: 'Review website direction' }).check();
      await plan.getByText('2 of 3 complete').waitFor();
      await plan.getByRole('button', { name: 'Hide Today plan' }).click();
      await plan.waitFor({ state: 'detached' });
      await page.getByRole('button', { name: 'Your plan' }).click();
      await plan.getByText('1 of 3 complete').waitFor();
      await page.getByRole('button', { name: 'Previous day' }).click();
      await plan.getByText('No sample plan for this day.').waitFor();
      await plan.getByRole('heading', { name: dayMonth(1) }).waitFor();

      // The caption's link goes to the dashboard home.
      await page.getByRole('button', { name: 'Today’s timeline' }).click();
      await waitRoute(dashboard, 'dashboard');
    }, { home, timezoneId: 'UTC' });
  } finally {
    rmSync(home.base, { recursive: true, force: true });
  }
});

test('the Calendar says when its sessions cannot be read, and when nothing is tracked today', async (t) => {
  const { home, user, db } = await seededHome(t, []);
  try {
    await withApp(t, async (app) => {
      const { dashboard, page } = await openCalendar(app, user);
      const views = page.getByRole('group', { name: 'Calendar view' });
      await page.getByRole('region', { name: /^Day calendar, / }).waitFor();
      await page.locator('.cal-totals-line').filter({ hasText: '0m tracked · 0 sessions' }).waitFor();
      await views.getByRole('button', { name: 'List' }).click();
      await page.getByRole('heading', { name: 'Nothing tracked on this day' }).waitFor();
      await page.getByText('Light the candle and your sessions appear here, as they happen.').waitFor();
      await page.getByRole('button', { name: 'Start tracking' }).waitFor();
      assert.equal(await page.getByRole('button', { name: 'Export calendar' }).isDisabled(), true);
      await bothThemes(dashboard, 'empty-today');
    }, { home, timezoneId: 'UTC' });

    // With the app segments' table gone, the range read fails.
    sql(db, 'DROP TABLE app_entries;');
    await withApp(t, async (app) => {
      const { dashboard, page } = await openCalendar(app, user);
      await page.getByRole('heading', { name: 'Your sessions could not be read' }).waitFor();
      await page.getByText('They are safe on this device. Try again in a moment.').waitFor();
      await bothThemes(dashboard, 'error');
      await page.getByRole('button', { name: 'Try again' }).click();
      await page.getByRole('heading', { name: 'Your sessions could not be read' }).waitFor();
    }, { home, timezoneId: 'UTC' });
  } finally {
    rmSync(home.base, { recursive: true, force: true });
  }
});

