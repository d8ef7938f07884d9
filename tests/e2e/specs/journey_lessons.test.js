// The timer lesson on the real screens, through the test host and the hosted stand-in: a new account
// that walked the questions opens the journey again from its saved snapshot at `timer`, is led
// through the embedded tracking popup part by part, lights the candle, and a real practice entry
// runs on the lesson project while the journey moves on by itself, on the page clock.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { test } from 'node:test';
import { runClock, shot, signedInMain, sql, tempHome, waitUntil, withApp, withDarkTheme } from '../harness.js';
import { newUser } from '../../../hosted/tests/helpers.mjs';
import {
  WIDE, atStage, dataDbOf, part, revealToCandle, savedSnapshot, stepShown, until, walkToTimer,
} from '../journey_kit.js';

const openPracticeOn = (dataDb, projectId) =>
  sql(dataDb, `SELECT count(*) FROM time_entries WHERE end_time IS NULL AND is_active = 1 AND project_id = '${projectId}'`);

async function bothThemes(main, name) {
  await shot(main, `${name}-light`, { settleMs: 300 });
  await withDarkTheme(main, () => shot(main, `${name}-dark`, { settleMs: 300 }));
}

/** Walks the questions, then opens the journey again on the page clock from the snapshot saved at `timer`. */
async function lessonFromSnapshot({ control, pages }, user, dataDb) {
  const main = pages.get('main');
  await main.setViewportSize(WIDE);
  await signedInMain(control, main, { user, onboard: false });
  await walkToTimer(main);
  await waitUntil(() => savedSnapshot(dataDb).step === 'timer', 'the snapshot saved at the timer step');
  // From here the page's timers and Date run on the page clock, which the case moves.
  await main.clock.install();
  await main.reload();
  await until(main, () => main.locator('[data-lesson="timer"]').isVisible(), 'the timer lesson', { clock: true });
  // Installed, the clock still runs by itself; paused, it moves only when the case runs it.
  await main.clock.pauseAt(await main.evaluate(() => Date.now() + 500));
  return main;
}

async function lightTheCandle(main, dataDb, name) {
  const projectId = sql(dataDb, "SELECT id FROM projects WHERE name = 'Client site'");
  // A click on a part not yet revealed never reaches the popup: the candle at stage 0 starts nothing.
  await atStage(main, 0, { clock: true });
  await part(main, 'tp-core').dispatchEvent('click');
  await runClock(main, 500);
  assert.equal(sql(dataDb, 'SELECT count(*) FROM time_entries'), '0', 'the candle takes no click before its stage');

  await revealToCandle(main, { clock: true, each: (stage) => bothThemes(main, `${name}-stage-${stage}`) });
  assert.equal(savedSnapshot(dataDb).answers.lesson.reveal, 4, 'each forward move is saved');
  assert.equal(await main.locator('[data-lesson="timer"] [data-scale]').getAttribute('data-scale'), '1');

  // The start goes through the host without a timer: the page clock stands still until the practice
  // runs, so the lighting's timings count from there.
  await part(main, 'tp-core').click();
  await until(main, async () => openPracticeOn(dataDb, projectId) === '1', 'the practice entry open on the lesson project');
  await main.locator('.lesson-widget[data-running="true"]').waitFor({ state: 'attached' });
  const record = JSON.parse(sql(dataDb, "SELECT response_value FROM onboarding_responses_local WHERE question_key = 'onboarding-v3:practice'"));
  assert.equal(record.entryId, sql(dataDb, 'SELECT id FROM time_entries WHERE end_time IS NULL'), 'the practice record owns the entry');
  return projectId;
}

test('the timer lesson leads to the candle; lit, a practice entry runs on the lesson project and the journey moves on after 2.7 s', async (t) => {
  const home = tempHome();
  const user = await newUser('lesson-timer');
  const dataDb = dataDbOf(home, user.id);
  try {
    await withApp(t, async (app) => {
      const main = await lessonFromSnapshot(app, user, dataDb);
      await lightTheCandle(main, dataDb, 'journey-timer');
      // Clicks stay inside the lesson while it lights: the project can no longer be changed.
      await runClock(main, 900);
      await shot(main, 'journey-timer-lighting', { settleMs: 200 });
      await runClock(main, 1700);
      assert.equal(await main.locator('[data-journey-step]').getAttribute('data-journey-step'), 'timer', 'still on the lesson at 2.6 s');
      await runClock(main, 150);
      await until(main, () => main.locator('[data-journey-step="switch"]').isVisible(), 'the switch step', { clock: true, tries: 4 });
      const snapshot = await waitUntil(() => {
        const saved = savedSnapshot(dataDb);
        return saved.step === 'switch' ? saved : null;
      }, 'the move to the switch step saved');
      assert.equal(snapshot.answers.lesson.lit, true);
    }, { home, motion: true });
  } finally {
    rmSync(home.base, { recursive: true, force: true });
  }
});

test('under reduced motion the lit candle moves the journey on after 1.6 s; back on the lesson the running practice shows its widget at once, and a reload lights nothing again', async (t) => {
  const home = tempHome();
  const user = await newUser('lesson-timer-still');
  const dataDb = dataDbOf(home, user.id);
  try {
    await withApp(t, async (app) => {
      const main = await lessonFromSnapshot(app, user, dataDb);
      await lightTheCandle(main, dataDb, 'journey-timer-still');
      await bothThemes(main, 'journey-timer-still-lit');
      await runClock(main, 1500);
      assert.equal(await main.locator('[data-journey-step]').getAttribute('data-journey-step'), 'timer', 'still on the lesson at 1.5 s');
      await runClock(main, 150);
      await stepShown(main, 'switch');

      // Back on the lesson, the practice still runs: the home widget shows at once, the popup as it was left.
      await main.getByRole('button', { name: 'Back', exact: true }).click();
      await stepShown(main, 'timer');
      await until(main, () => main.locator('.lesson-widget.is-shown[data-running="true"]').isVisible(), 'the widget at once', { clock: true, tries: 4 });
      await bothThemes(main, 'journey-timer-returning');
      // Reloaded, the candle is already lit: the popup is drawn as it was left and the lesson stays put.
      await main.reload();
      await until(main, () => main.locator('.tl-popup.is-returning').isVisible(), 'the returning popup after a reload', { clock: true });
      await runClock(main, 2500);
      assert.equal(await main.locator('[data-journey-step]').getAttribute('data-journey-step'), 'timer', 'a reload does not light the candle again');
    }, { home });
  } finally {
    rmSync(home.base, { recursive: true, force: true });
  }
});
