// The workbook in the dashboard's "calendar/edit" page, over a past day of sessions, app segments
// and notes written into the active profile's store while the host is down: notes added, edited
// and deleted in place, the timesheet kept across a reload and exported as a guarded CSV, and
// today's live block while tracking.
import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { answerIn, invokeIn, onboardedMain, openDashboard, shot, signedInMain, sql, tempHome, waitUntil, withApp } from '../harness.js';

// Day keys of the seed and of the page are read in one zone.
process.env.TZ = 'UTC';

const quote = (value) => (value === null ? 'NULL' : typeof value === 'number' ? String(value) : `'${String(value).replace(/'/g, "''")}'`);
const insert = (table, row) => `INSERT INTO ${table} (${Object.keys(row).join(', ')}) VALUES (${Object.values(row).map(quote).join(', ')});`;
const DAY_MS = 86_400_000;
const MIN = 60_000;
const TODAY_MS = Math.floor(Date.now() / DAY_MS) * DAY_MS;
const dayKey = (offset) => new Date(TODAY_MS - offset * DAY_MS).toISOString().slice(0, 10);
const at = (offset, hhmm) => {
  const [h, m] = hhmm.split(':').map(Number);
  return TODAY_MS - offset * DAY_MS + (h * 60 + m) * MIN;
};
const iso = (ms) => new Date(ms).toISOString();
const PAST = 2;
const EMPTY = 3;

// [entry id, start, seconds, apps [[name, productive]]]
const SESSIONS = [
  ['seed-entry-a', '13:00', 7200, [['Figma', 4200], ['Slack', 1800], ['Code', 600], ['Mail', 300]]],
  ['seed-entry-b', '17:00', 3600, [['Code', 3000]]],
];
// [id, time, body, entry]
const NOTES = [
  ['seed-note-1', '14:30', 'Sketched the header', 'seed-entry-a'],
  ['seed-note-2', '17:30', '=HYPERLINK("x")', 'seed-entry-b'],
];

async function seededHome(t) {
  const home = tempHome();
  let user;
  let owner;
  let project;
  await withApp({ name: `${t.name} seed` }, async (app) => {
    const main = app.pages.get('main');
    // Onboarded and agreed, so the next run's start-up goes to tracking and the dashboard opens.
    ({ user } = await onboardedMain(app, main, { prefix: 'workbook' }));
    const call = (cmd, args) => answerIn(main, cmd, args, { activeUser: true });
    owner = await call('get_canonical_user_id');
    project = (await call('create_project_local', { name: 'Brand Refresh', color: '#e9a45a', billingMethod: 'none' })).id;
  }, { home });

  const db = join(home.env.XDG_DATA_HOME, 'Zendaro', 'profiles', owner, 'data.db');
  const statements = ['BEGIN;'];
  for (const [id, start, seconds, apps] of SESSIONS) {
    const startMs = at(PAST, start);
    const productive = seconds - 300;
    statements.push(insert('time_entries', {
      id, user_id: owner, project_id: project, entry_type: 'work', start_time: iso(startMs), end_time: iso(startMs + seconds * 1000),
      duration: seconds, is_active: 0, productive_time: productive, idle_time: 300, break_time: 0, created_at: iso(startMs),
      updated_at: iso(startMs + seconds * 1000), status: 'FINALIZED', total_seconds: seconds, productive_seconds: productive,
      idle_seconds: 300, date_local: dayKey(PAST), start_at: startMs, end_at: startMs + seconds * 1000, duration_ms: seconds * 1000,
      productive_ms: productive * 1000, idle_ms: 300_000, break_ms: 0,
    }));
    let cursor = startMs;
    apps.forEach(([app, active], i) => {
      statements.push(insert('app_entries', {
        id: `${id}-app-${i}`, user_id: owner, time_entry_id: id, app_name: app, window_title: app, start_time: iso(cursor),
        end_time: iso(cursor + active * 1000), duration: active, productive_time: active, idle_time: 0, break_time: 0,
        created_at: iso(startMs), updated_at: iso(startMs), project_id: project,
      }));
      cursor += active * 1000;
    });
  }
  for (const [id, time, body, entry] of NOTES) {
    statements.push(insert('workbook_notes', {
      id, user_id: owner, note_time: iso(at(PAST, time)), date_local: dayKey(PAST), body, source: 'manual',
      time_entry_id: entry, project_id: project, created_at: iso(at(PAST, time)), updated_at: iso(at(PAST, time)),
    }));
  }
  statements.push('COMMIT;');
  sql(db, statements.join('\n'));
  return { home, user, project };
}

async function setTheme(page, theme) {
  const current = await page.evaluate(() => document.documentElement.dataset.theme ?? 'light');
  if (current === theme) return;
  await page.getByRole('button', { name: theme === 'dark' ? 'Dark theme' : 'Light theme' }).click();
  await page.waitForFunction((t) => document.documentElement.dataset.theme === t, theme);
}

async function bothThemes(page, name) {
  for (const theme of ['light', 'dark']) {
    await setTheme(page, theme);
    // No hover and no focused field in the picture.
    await page.mouse.move(5, 5);
    await page.evaluate(() => document.activeElement?.blur());
    await shot(page, `workbook-${name}-${theme}`, { settleMs: 300 });
  }
  await setTheme(page, 'light');
}

const notesOf = async (main, offset) => {
  const reply = await invokeIn(main, 'get_workbook_notes_range_local', { startDate: dayKey(offset), endDate: dayKey(offset) }, { activeUser: true });
  assert.equal(reply.ok, true, reply.error);
  return reply.value;
};

async function pickDay(page, offset) {
  await page.getByLabel('Pick a day').fill(dayKey(offset));
  await page.waitForFunction((key) => document.querySelector('input[aria-label="Pick a day"]')?.value === key, dayKey(offset));
}

// A null time keeps the one the composer proposes.
async function addNote(page, time, body) {
  await page.getByRole('button', { name: 'Note', exact: true }).click();
  const form = page.getByRole('form', { name: 'New note' });
  if (time !== null) await form.getByLabel('Note time').fill(time);
  await form.getByLabel('Note', { exact: true }).fill(body);
  await form.getByLabel('Note', { exact: true }).press('Enter');
  await form.waitFor({ state: 'detached' });
}

test('a past day in the workbook: notes in place, edited and deleted, the timesheet kept and exported', async (t) => {
  const { home, user } = await seededHome(t);
  try {
    // On the seeded data folder: a fresh one would be a new device, which asks for setup again.
    await withApp(t, async (app) => {
      const { control } = app;
      const main = app.pages.get('main');
      await signedInMain(control, main, { user, onboard: false });
      await main.getByRole('region', { name: 'Zendaro tracking popup' }).waitFor();
      const dashboard = await openDashboard(app, { page: 'calendar/edit' });
      await dashboard.getByRole('heading', { name: 'Workbook' }).waitFor();
      await pickDay(dashboard, PAST);
      const timeline = dashboard.getByRole('region', { name: /^Timeline for / });
      const first = timeline.getByRole('article', { name: /^Brand Refresh 13:00 – 15:00/ });
      await first.getByText('Sketched the header').waitFor();
      assert.match(await first.textContent(), /Brand Refresh13:00 – 15:002h 0mIdle 5m.*Figma1h 10m.*Slack30m.*Code10m/);
      assert.equal(await first.getByRole('listitem').count(), 3, 'three top apps');
      await timeline.getByText('2h 0m untracked').waitFor();
      await bothThemes(dashboard, 'past-day');

      // At 14:00, inside the 13:00 session: shown under it and stored with its entry.
      await addNote(dashboard, '14:00', 'Sent the <b>brief</b>');
      await first.getByText('Sent the <b>brief</b>').waitFor();
      // At 16:00, between the sessions: loose and unlinked.
      await addNote(dashboard, '16:00', 'Called the printer');
      await timeline.locator('.wb-loose').getByText('Called the printer').waitFor();
      const stored = await notesOf(main, PAST);
      const byBody = Object.fromEntries(stored.map((n) => [n.body, n]));
      assert.equal(byBody['Sent the <b>brief</b>'].time_entry_id, 'seed-entry-a');
      assert.equal(byBody['Sent the <b>brief</b>'].note_time.slice(11, 16), '14:00');
      assert.equal(byBody['Called the printer'].time_entry_id, null);

      // A body-only edit keeps the note's time and link.
      const seeded = first.locator('[data-note-id="seed-note-1"]');
      await seeded.getByRole('button', { name: 'Edit note' }).click();
      const edit = dashboard.getByRole('form', { name: 'Edit note' });
      await edit.getByLabel('Note', { exact: true }).fill('Sketched the header twice');
      await edit.getByRole('button', { name: 'Save' }).click();
      await first.getByText('Sketched the header twice').waitFor();
      const edited = (await notesOf(main, PAST)).find((n) => n.id === 'seed-note-1');
      assert.deepEqual([edited.body, edited.note_time, edited.time_entry_id], ['Sketched the header twice', iso(at(PAST, '14:30')), 'seed-entry-a']);

      // The timesheet view survives a reload.
      await dashboard.getByRole('button', { name: 'Timesheet' }).click();
      await dashboard.reload();
      await dashboard.getByRole('heading', { name: 'Workbook' }).waitFor();
      await pickDay(dashboard, PAST);
      const sheet = dashboard.getByRole('table');
      await sheet.getByText('Called the printer').waitFor();
      assert.equal(await dashboard.getByRole('button', { name: 'Timesheet' }).getAttribute('aria-pressed'), 'true');
      assert.equal(await sheet.getByRole('row').count(), 5);
      await sheet.getByRole('row', { name: /14:00 13:00 – 14:00 · 1h 0m Brand Refresh Note/ }).waitFor();
      await bothThemes(dashboard, 'timesheet');

      // Export through the save dialog: a byte-order mark, the header and the guarded body.
      const file = join(home.base, 'timesheet.csv');
      await control.op('dialogs.queue', { answer: file });
      await dashboard.getByRole('button', { name: 'Export CSV' }).click();
      await dashboard.getByRole('status').filter({ hasText: 'Exported 4 notes.' }).waitFor();
      const bytes = readFileSync(file);
      assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
      const lines = bytes.toString('utf8').slice(1).split('\n');
      assert.equal(lines[0], 'date,time,period_start,period_end,period_minutes_in_session,project,source,note,note_time_utc');
      assert.equal(lines.length, 6, 'four rows and a final line feed');
      assert.ok(lines.some((line) => line.includes(`,manual,"'=HYPERLINK(""x"")",`)), lines.join('\n'));

      // Delete asks first; the loose note leaves the page and the store.
      await dashboard.getByRole('button', { name: 'Timeline' }).click();
      const loose = timeline.locator('.wb-loose');
      await loose.getByRole('button', { name: 'Delete note' }).click();
      await loose.getByRole('group', { name: 'Confirm delete' }).getByText('Delete this note?').waitFor();
      await loose.getByRole('button', { name: 'Delete', exact: true }).click();
      await loose.waitFor({ state: 'detached' });
      assert.equal((await notesOf(main, PAST)).some((n) => n.body === 'Called the printer'), false);

      // Empty: a past day with nothing, its timesheet, and today before tracking.
      await pickDay(dashboard, EMPTY);
      await timeline.getByText('Nothing tracked this day.').waitFor();
      await bothThemes(dashboard, 'empty-past');
      await dashboard.getByRole('button', { name: 'Timesheet' }).click();
      await dashboard.getByText('No notes this day yet.').waitFor();
      await bothThemes(dashboard, 'empty-timesheet');
      await dashboard.getByRole('button', { name: 'Timeline' }).click();
      await dashboard.getByRole('button', { name: 'Today' }).click();
      await timeline.getByText('Nothing here yet. Light the candle and today fills in.').waitFor();
      await bothThemes(dashboard, 'empty-today');
    }, { home });
  } finally {
    rmSync(home.base, { recursive: true, force: true });
  }
});

test('today while tracking: the live block with its Now badge and Tracked following the live counters', async (t) => {
  const { home, user } = await seededHome(t);
  try {
    const hostStarted = Date.now();
    await withApp(t, async (app) => {
      const main = app.pages.get('main');
      await signedInMain(app.control, main, { user, onboard: false });
      await main.getByRole('region', { name: 'Zendaro tracking popup' }).waitFor();
      const dashboard = await openDashboard(app, { page: 'calendar/edit' });
      const timeline = dashboard.getByRole('region', { name: /^Timeline for / });
      await timeline.getByText('Nothing here yet. Light the candle and today fills in.').waitFor();

      const startedAt = Date.now();
      await main.getByRole('button', { name: 'Start tracking' }).click();
      await main.getByRole('button', { name: 'Stop tracking' }).waitFor();
      const live = timeline.locator('.wb-live');
      await live.waitFor();
      assert.match(await live.textContent(), /– NowNow/);
      // Tracked is the day's live total: it moves on each second, never ahead of the time since
      // the start.
      const tracked = dashboard.locator('dd[data-label="Tracked"]');
      const seconds = (text) => Number(/^(\d+)s$/.exec(text)?.[1] ?? Number.NaN);
      const readings = [];
      for (let i = 0; i < 3; i += 1) {
        const before = readings.at(-1);
        readings.push(await waitUntil(async () => {
          const now = await tracked.textContent();
          return /^\d+s$/.test(now) && now !== before ? now : null;
        }, 'Tracked moving on', 3_000));
        assert.ok(seconds(readings.at(-1)) <= (Date.now() - startedAt) / 1000 + 1, `${readings.at(-1)} after ${Date.now() - startedAt} ms`);
        if (before) assert.ok([1, 2].includes(seconds(readings.at(-1)) - seconds(before)), readings.join(', '));
      }
      await bothThemes(dashboard, 'today-live');

      // A note added at the proposed time lands in the live block. The host's clock holds still
      // from its start, and the note is stamped by it: it is brought up to the page's time first.
      await app.control.op('clock.advance', { ms: Date.now() - hostStarted });
      await addNote(dashboard, null, 'Started the audit');
      await live.getByText('Started the audit').waitFor();
      const [saved] = await notesOf(main, 0);
      assert.equal(saved.body, 'Started the audit');
      const open = (await answerIn(main, 'get_today_time_entries_local', {}, { activeUser: true })).filter((e) => !e.end_time);
      assert.deepEqual(open.map((e) => e.id), [saved.time_entry_id], 'linked to the running session');
      await main.getByRole('button', { name: 'Stop tracking' }).click();
      await main.getByRole('button', { name: 'Start tracking' }).waitFor();
    }, { home });
  } finally {
    rmSync(home.base, { recursive: true, force: true });
  }
});
