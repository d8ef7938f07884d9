// The tracking popup in the main window, driven as a person would: the candle, the picker, the
// Break button and the focus templates; a rule's app kept in front starting a session; coming
// back after five minutes away. The page clock runs the long waits.
// Runs alone: its waits advance the page clock while they poll, so on a busy machine the page's time runs further than the case means (the away card went before its Discard click).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { answerIn, DEADLINE_MS, onboardedMain, shot, waitUntil, withApp, runClock } from '../harness.js';

const inPage = (page, fn, arg) => page.evaluate(fn, arg);

const SCALES = { s: 0.9, m: 1, l: 1.12 };
const sizeOf = (size) => ({ width: Math.round(372 * SCALES[size]), height: Math.round(614 * SCALES[size]) });

/** The window at that size, zoomed as the web view is; Chromium here only shows it. */
async function popupShot(page, name, size = 'm') {
  await page.setViewportSize(sizeOf(size));
  await page.evaluate((zoom) => { document.documentElement.style.zoom = String(zoom); }, SCALES[size]);
  await shot(page, `tracking-popup-${name}`, { settleMs: 120 });
  await page.evaluate(() => { document.documentElement.style.zoom = ''; });
  await page.setViewportSize(sizeOf('m'));
}

async function bothThemes(page, name, size = 'm') {
  await popupShot(page, `${name}-light`, size);
  await page.evaluate(() => { document.documentElement.dataset.theme = 'dark'; });
  await popupShot(page, `${name}-dark`, size);
  await page.evaluate(() => { document.documentElement.dataset.theme = 'light'; });
}

/** Waits for the locator, running the page clock meanwhile when the test has installed it. */
async function shows(page, locator, { clock = false, timeoutMs = DEADLINE_MS } = {}) {
  if (!clock) return locator.waitFor({ timeout: timeoutMs });
  await waitUntil(async () => {
    if (await locator.isVisible().catch(() => false)) return true;
    await runClock(page, 250);
    return false;
  }, 'the popup', timeoutMs);
}

/** A fresh account signed in through the keychain, onboarded, with its projects; the popup shows. */
async function signedInPopup({ host, control, pages }, { projects = [], profile = {}, beforeReload, clock = false } = {}) {
  const main = pages.get('main');
  await main.setViewportSize(sizeOf('m'));
  const { profile: me } = await onboardedMain({ host, control }, main, { prefix: 'popup' });
  if (Object.keys(profile).length > 0) await answerIn(main, 'update_user', { id: me.id, request: profile });
  const made = [];
  for (const name of projects) made.push(await answerIn(main, 'create_project_local', { userId: null, name }));
  await beforeReload?.(made);
  // From here on the page's timers and Date run on the page clock, which the test moves.
  if (clock) await main.clock.install();
  await main.reload();
  await shows(main, main.getByRole('region', { name: 'Zendaro tracking popup' }), { clock });
  return made;
}

const status = (main) => main.getByRole('group', { name: 'Current session' });
const todayEntries = (main) => answerIn(main, 'get_today_time_entries_local', { userId: null });

/** Runs the page clock in steps, letting the host's replies land between them. */
async function runPageClock(page, ms, step = 5_000) {
  for (let left = ms; left > 0; left -= step) {
    await runClock(page, Math.min(step, left));
    await page.waitForTimeout(30);
  }
}

test('the candle, the picker, Break and the focus templates', async (t) => {
  await withApp(t, async (app) => {
    const { control, pages } = app;
    const main = pages.get('main');
    await signedInPopup(app, { projects: ['Writing', 'Research'] });
    await status(main).getByText('Not tracking').waitFor();
    // The popup resizes its window once it shows; the window starts at the program's own size.
    const mainSize = async () => (await control.op('windows.dump')).find((w) => w.label === 'main').size;
    await waitUntil(async () => { const size = await mainSize(); return size.width === 372 && size.height === 614; }, 'the popup size')
      .catch(async () => assert.deepEqual(await mainSize(), { width: 372, height: 614 }));
    await bothThemes(main, 'not-tracking');

    // The picker lists the projects; a pick while idle only selects.
    await main.getByRole('button', { name: /Writing|Research/ }).first().click();
    const menu = main.getByRole('menu', { name: 'Switch project' });
    assert.deepEqual((await menu.getByRole('menuitemradio').allTextContents()).map((s) => s.replace(/\d+m$/, '')).sort(), ['Research', 'Writing']);
    await menu.getByRole('menuitemradio', { name: /Research/ }).click();
    assert.equal((await todayEntries(main)).length, 0);

    await main.getByRole('button', { name: 'Start tracking' }).click();
    await status(main).getByText('Live session').waitFor();
    const [running] = await todayEntries(main);
    assert.ok(running.is_active);
    const research = (await answerIn(main, 'get_projects_local', { userId: null })).find((p) => p.name === 'Research');
    assert.equal(running.project_id, research.id);
    await bothThemes(main, 'live');

    // A focus break: the entry keeps running, the tray cannot toggle.
    await main.getByRole('button', { name: 'Take a break' }).click();
    await status(main).getByText('On a break').waitFor();
    await main.getByRole('button', { name: 'Resume focus' }).waitFor();
    await waitUntil(async () => (await control.op('tray.dump')).items[0]?.enabled === false, 'the tray toggle refused');
    await assert.rejects(control.op('tray.click', { item: 'tray_toggle_tracking' }), /cannot be clicked/);
    await bothThemes(main, 'on-break');
    await main.getByRole('button', { name: 'Resume focus' }).click();
    await status(main).getByText('Live session').waitFor();

    // Picking the other project while tracking switches the session.
    await main.getByRole('button', { name: /Research/ }).first().click();
    await main.getByRole('menuitemradio', { name: /Writing/ }).click();
    await waitUntil(async () => (await todayEntries(main)).length === 2, 'the switched session');

    // A template: Pomodoro from the presets row.
    await main.getByRole('button', { name: 'Choose focus template' }).click();
    await main.getByRole('button', { name: /^Pomodoro, 25 minutes focus/ }).click();
    assert.equal(await main.getByRole('button', { name: 'Choose focus template' }).textContent(), 'Pomodoro');
    assert.equal(await main.getByRole('button', { name: 'Adjust focus duration' }).textContent().then((s) => /^\d\d:\d\d/.test(s)), true);

    await main.getByRole('button', { name: 'Stop tracking' }).click();
    await status(main).getByText('Not tracking').waitFor();
    const entries = await todayEntries(main);
    assert.ok(entries.every((e) => !e.is_active));

    // The size setting: "l" and "s" resize the window; every window hears the change.
    for (const size of ['l', 's']) {
      await inPage(main, (s) => localStorage.setItem('zendaro:popup-size', s), size);
      await inPage(main, (s) => window.__e2e.emit('popup:size-changed', null, { size: s }), size);
      await waitUntil(async () => {
        const dump = await control.op('windows.dump');
        const own = dump.find((w) => w.label === 'main').size;
        return own.width === sizeOf(size).width && own.height === sizeOf(size).height;
      }, `the ${size} size`);
      await bothThemes(main, `size-${size}`, size);
    }
  });
});

test('a rule\'s app kept in front 30 s starts tracking on its project; after the candle stops it nothing starts again', async (t) => {
  await withApp(t, async (app) => {
    const { control, pages } = app;
    const main = pages.get('main');
    await control.op('input.set', { available: false });
    await signedInPopup(app, {
      clock: true,
      projects: ['Notes'],
      beforeReload: async ([notes]) => {
        const rule = await answerIn(main, 'upsert_app_rule_local', { userId: null, id: null, appName: 'gedit', exePath: '/usr/bin/gedit', triggerEnabled: true });
        assert.equal(await answerIn(main, 'set_app_rule_project_local', { userId: null, id: rule.id, projectId: notes.id }), true);
      },
    });
    await shows(main, status(main).getByText('Not tracking'), { clock: true });
    await control.op('frontmost.set', { window: { app_name: 'gedit', window_title: 'todo.txt', exe_path: '/usr/bin/gedit' } });

    await runPageClock(main, 20_000);
    assert.equal((await todayEntries(main)).length, 0, 'nothing before the 30 s hold');
    await waitUntil(async () => {
      await runPageClock(main, 5_000);
      return (await todayEntries(main)).length === 1;
    }, 'the auto-start');
    const [started] = await todayEntries(main);
    const notes = (await answerIn(main, 'get_projects_local', { userId: null })).find((p) => p.name === 'Notes');
    assert.equal(started.project_id, notes.id);
    await shows(main, status(main).getByText('Live session'), { clock: true });

    await main.getByRole('button', { name: 'Stop tracking' }).click();
    await shows(main, status(main).getByText('Not tracking'), { clock: true });
    await runPageClock(main, 60_000);
    assert.equal((await todayEntries(main)).length, 1, 'the stopped app does not start again');
    await shows(main, status(main).getByText('Not tracking'), { clock: true });
  });
});

test('320 s without input, then a move: "Away 5m · keep this time?"; Discard drops the time and a new entry runs on the project', async (t) => {
  await withApp(t, async (app) => {
    const { control, pages } = app;
    const main = pages.get('main');
    await control.op('input.set', { available: false });
    await signedInPopup(app, { clock: true, projects: ['Focus'], profile: { idle_threshold_minutes: 5, prompt_discard_idle: true } });
    await main.getByRole('button', { name: 'Start tracking' }).click();
    await shows(main, status(main).getByText('Live session'), { clock: true });
    await main.mouse.move(360, 600);

    await runPageClock(main, 320_000, 10_000);
    await shows(main, status(main).getByText('Away'), { clock: true });
    await bothThemes(main, 'away');
    await main.mouse.move(200, 300);
    await main.mouse.move(210, 310);
    await runPageClock(main, 2_000, 1_000);
    const card = main.getByRole('group', { name: 'Away time' });
    await shows(main, card.getByText('Away 5m · keep this time?'), { clock: true });
    await bothThemes(main, 'idle-return');

    const [first] = await todayEntries(main);
    await card.getByRole('button', { name: 'Discard — Drops it from today. The timer keeps going.' }).click();
    await card.waitFor({ state: 'detached' });
    const entries = await waitUntil(async () => {
      const now = await todayEntries(main);
      return now.length === 2 ? now : null;
    }, 'the restarted entry');
    const closed = entries.find((e) => e.id === first.id);
    const fresh = entries.find((e) => e.id !== first.id);
    assert.ok(!closed.is_active);
    assert.ok(closed.idle_time < 300, `the away seconds left the entry (idle ${closed.idle_time})`);
    assert.ok(fresh.is_active);
    assert.equal(fresh.project_id, first.project_id);
    await shows(main, status(main).getByText('Live session'), { clock: true });

    // Sixteen minutes on, with the person at the machine: shortening focus to 10 asks first.
    for (let i = 0; i < 96; i += 1) {
      await main.mouse.move(200 + (i % 2) * 5, 300);
      await runPageClock(main, 10_000, 10_000);
    }
    await main.getByRole('button', { name: 'Adjust focus duration' }).click();
    const minutes = main.getByRole('slider', { name: 'Focus minutes' });
    await minutes.click();
    await minutes.press('1');
    await minutes.press('0');
    await minutes.press('Enter');
    await shows(main, main.getByRole('group', { name: 'Confirm finishing the current phase' }), { clock: true });
    // Sixteen minutes and what the waits above ran on: each poll of a clocked wait moves the page
    // clock by 250 ms, and a busy machine polls more often.
    await main.getByText(/^Focus already ran (1[6-9]|2\d)m \d\ds$/).waitFor();
    await bothThemes(main, 'confirm');
    await main.getByRole('button', { name: 'Finish focus now' }).click();
    await runPageClock(main, 2_000, 1_000);
    await shows(main, status(main).getByText('On a break'), { clock: true });
  });
});
