// The whole journey on the real screens, through the test host and the hosted stand-in: a new
// account answers the questions, goes through the three lessons and the shortcut, sees its practice
// on the recap's framed timeline, does the savings arithmetic and lands on the tracking popup. The
// finish reaches the local store, the autostart entry and the hosted profile, in the push's form;
// a relaunch and a second data folder on the same account both open the popup.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { test } from 'node:test';
import { routedTo, runClock, shot, signedInMain, sql, tempHome, waitUntil, withApp, withDarkTheme } from '../harness.js';
import { newUser } from '../../../hosted/tests/helpers.mjs';
import {
  bothThemes, continueTo, dataDbOf, openPracticeOn, press, pressDefaultShortcut, savedSnapshot, stepShown, switchWithPractice, until,
} from '../journey_kit.js';

const FRAME_TITLE = 'Today’s timeline, as the dashboard shows it';
const popup = (main) => main.getByRole('region', { name: 'Zendaro tracking popup' });
const questionKeys = (dataDb) => sql(dataDb, 'SELECT question_key FROM onboarding_responses_local ORDER BY question_key').split('\n').filter(Boolean);

async function hostedProfile(user) {
  const { data, error } = await user.client.from('profiles').select('onboarding_completed, onboarding_data').eq('auth_user_id', user.id).maybeSingle();
  assert.equal(error, null, JSON.stringify(error));
  return data;
}

async function switchLesson(app, main) {
  await until(main, () => main.getByText('Your candle is running.').isVisible(), 'the ready card', { clock: true });
  await bothThemes(main, 'journey-full-switch-ready');
  await app.control.op('window.focus', { label: 'main', focused: false });
  await app.control.op('frontmost.set', { window: { app_name: 'gedit', window_title: 'notes.txt', exe_path: '/usr/bin/gedit' } });
  for (let second = 0; second < 10; second += 1) await runClock(main, 1000);
  await app.control.op('window.focus', { label: 'main', focused: true });
  await until(main, () => main.getByText('Welcome back.', { exact: true }).isVisible(), 'the welcome back', { clock: true });
  await main.getByRole('list', { name: 'What I caught' }).getByText('Gedit').waitFor();
  await bothThemes(main, 'journey-full-switch-back');
}

async function widgetLesson(main, dataDb, projectId) {
  await press(main, 'Next lesson');
  await until(main, () => main.locator('[data-lesson="widget"]').isVisible(), 'the widget lesson', { clock: true });
  await runClock(main, 400);
  await bothThemes(main, 'journey-full-widget-hover');
  await main.locator('[data-lesson="widget"] .lesson-widget').hover();
  await until(main, async () => (await main.locator('[data-lesson="widget"]').getAttribute('data-stage')) === '1', 'the widget lesson\'s switch', { clock: true });
  await main.locator('[data-lesson="widget"] .lesson-widget__pill').click();
  await runClock(main, 400);
  await bothThemes(main, 'journey-full-widget-menu');
  await main.getByRole('menuitemradio', { name: /Admin & email/ }).click();
  await main.getByText('Now on Admin & email').waitFor();
  assert.equal(openPracticeOn(dataDb, projectId), '1', 'the practice keeps its own project');
  const hinted = () => main.locator('[data-lesson="widget"] .widget-icon-button.is-hinted').getAttribute('aria-label');
  await runClock(main, 100);
  assert.equal(await hinted(), 'Take a break');
  for (const next of ['Stop tracking', 'Open tracking panel']) {
    await runClock(main, 1700);
    assert.equal(await hinted(), next);
  }
  await runClock(main, 1700);
  await main.getByText('That’s me. I stay above every app.').waitFor();
  await bothThemes(main, 'journey-full-widget-done');
}

async function recap(main) {
  await stepShown(main, 'recap');
  const frameElement = main.getByTitle(FRAME_TITLE);
  await until(main, async () => (await frameElement.getAttribute('data-frame-ready')) === 'true', 'the timeline frame ready', { clock: true });
  const frame = main.frameLocator(`iframe[title="${FRAME_TITLE}"]`);
  await until(main, () => frame.locator('[data-slot]').last().isVisible(), 'the practice slot in the frame', { clock: true });
  const note = await main.locator('.ob-recap__note').innerText();
  assert.match(note, /^The last slot is your practice run: (\d+m \d\ds|\d+s), \d+ apps?\. Hover any slot to see inside it\.$/);
  // Both documents are on the app's own origin: the frame's messages would go nowhere otherwise.
  const origins = await main.evaluate(() => [window.location.origin, document.querySelector('iframe.ob-recap__frame').contentWindow.location.origin]);
  assert.equal(origins[0], origins[1]);
  await runClock(main, 600);
  await shot(main, 'journey-full-recap-light', { settleMs: 300 });
  // A theme change re-sends the day: the frame follows without loading again.
  await frame.locator('html').evaluate(() => { window.__stillTheSamePage = true; });
  await withDarkTheme(main, async () => {
    await until(main, async () => (await frame.locator('html').getAttribute('data-theme')) === 'dark', 'the frame in the dark theme', { clock: true });
    assert.equal(await frame.locator('html').evaluate(() => window.__stillTheSamePage === true), true, 'the frame did not reload');
    await shot(main, 'journey-full-recap-dark', { settleMs: 300 });
  });
  await until(main, async () => (await frame.locator('html').getAttribute('data-theme')) === 'light', 'the frame back in the light theme', { clock: true });
}

async function savings(main) {
  await continueTo(main, 'savings');
  const slider = main.getByRole('slider', { name: 'Time that slips away each day' });
  await slider.fill('60');
  await main.getByRole('radio', { name: '$30' }).click();
  await runClock(main, 1500);
  await main.locator('[data-savings="week"]').getByText('5.0').waitFor();
  await main.locator('[data-savings="year"]').getByText('$7,800').waitFor();
  await main.getByText('a year, at $30 an hour').waitFor();
  await bothThemes(main, 'journey-full-savings');
}

test('a new account goes from the first question to the tracking popup; the finish reaches the store, the autostart entry and the hosted profile', async (t) => {
  const home = tempHome();
  const second = tempHome();
  const user = await newUser('journey-full');
  const dataDb = dataDbOf(home, user.id);
  try {
    await withApp(t, async (app) => {
      const each = (step) => shot(app.pages.get('main'), `journey-full-${step}`, { settleMs: 300 });
      const { main, projectId } = await switchWithPractice(app, user, dataDb, 'journey-full', { each });
      await switchLesson(app, main);
      await widgetLesson(main, dataDb, projectId);

      // The lessons took their minute: the host's clock stands still unless moved, and every answer
      // saved on one stamp keeps the outbox event of the first save, so the snapshot pushed at the
      // timer step would be the hosted one for good. The page's clock runs on real time again.
      await app.control.op('clock.advance', { ms: 60_000 });
      await main.clock.setSystemTime(Date.now());
      await main.clock.resume();
      await press(main, 'Next lesson');
      await stepShown(main, 'shortcut');
      await pressDefaultShortcut(main);
      await main.getByText('That’s it. From any app, this starts and stops your time.').waitFor();
      await shot(main, 'journey-full-shortcut', { settleMs: 300 });
      await continueTo(main, 'recap');
      await recap(main);
      assert.equal(sql(dataDb, 'SELECT count(*) FROM time_entries WHERE end_time IS NULL'), '0', 'the recap stopped the practice');
      await savings(main);

      await press(main, 'Continue');
      await routedTo(main, 'tracking');
      await popup(main).waitFor();
      await shot(main, 'journey-full-popup', { settleMs: 300 });
      const autostart = await waitUntil(async () => {
        const dump = await app.control.op('autostart.dump');
        return dump.enabled ? dump : null;
      }, 'the autostart entry enabled');
      assert.equal(autostart.enabled, true);
      // The push runs after the upsert, so the row ends in the push's form.
      await waitUntil(async () => {
        const row = await hostedProfile(user);
        return row?.onboarding_completed === true && !('v4' in (row.onboarding_data ?? {})) ? row : null;
      }, 'the hosted profile in the push\'s form');
    }, { home });

    assert.equal(sql(dataDb, 'SELECT onboarding_completed, onboarding_step, launch_on_startup FROM user_profile'), '1|tracking|1');
    assert.equal(sql(dataDb, 'SELECT completed FROM onboarding_progress'), '1');
    assert.equal(sql(dataDb, "SELECT count(*) FROM projects WHERE name = 'Client site'"), '1');
    assert.equal(sql(dataDb, 'SELECT count(*) FROM privacy_consents_local'), '1');
    assert.equal(savedSnapshot(dataDb).answers.slipping, 60);
    const hosted = await hostedProfile(user);
    assert.equal(hosted.onboarding_completed, true);
    assert.deepEqual(Object.keys(hosted.onboarding_data).sort(), questionKeys(dataDb));

    // A relaunch opens the popup.
    await withApp(t, async ({ control, pages }) => {
      const main = pages.get('main');
      await signedInMain(control, main, { user, onboard: false });
      await routedTo(main, 'tracking');
      await popup(main).waitFor();
    }, { home });

    // Another data folder on the same account restores the answers and opens the popup.
    await withApp(t, async ({ control, pages }) => {
      const main = pages.get('main');
      await signedInMain(control, main, { user, onboard: false });
      await routedTo(main, 'tracking');
      await popup(main).waitFor();
      await shot(main, 'journey-full-second-device', { settleMs: 300 });
    }, { home: second });
    const secondDb = dataDbOf(second, user.id);
    assert.deepEqual(questionKeys(secondDb), questionKeys(dataDb));
    assert.equal(sql(secondDb, 'SELECT onboarding_completed FROM user_profile'), '1');
  } finally {
    rmSync(home.base, { recursive: true, force: true });
    rmSync(second.base, { recursive: true, force: true });
  }
});
