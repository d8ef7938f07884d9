// The timer lesson on the real screens, through the test host and the hosted stand-in: a new account
// that walked the questions opens the journey again from its saved snapshot at `timer`, is led
// through the embedded tracking popup part by part, lights the candle, and a real practice entry
// runs on the lesson project while the journey moves on by itself, on the page clock.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { test } from 'node:test';
import { runClock, shot, tempHome, waitUntil, withApp } from '../harness.js';
import { newUser } from '../../../hosted/tests/helpers.mjs';
import {
  bothThemes, dataDbOf, lessonFromSnapshot, lightTheCandle, openPracticeOn, savedSnapshot, stepShown, switchWithPractice, until,
} from '../journey_kit.js';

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
      // Its timer has run: the move now waits only on saving the step, in real time on a loaded machine.
      await stepShown(main, 'switch');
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

test('the switch lesson follows the person to an editor for 10 s and lists it when they come back', async (t) => {
  const home = tempHome();
  const user = await newUser('lesson-switch');
  const dataDb = dataDbOf(home, user.id);
  try {
    await withApp(t, async (app) => {
      const { main } = await switchWithPractice(app, user, dataDb, 'journey-switch');
      await until(main, () => main.getByText('Your candle is running.').isVisible(), 'the ready card', { clock: true });
      await bothThemes(main, 'journey-switch-ready');

      await app.control.op('window.focus', { label: 'main', focused: false });
      await app.control.op('frontmost.set', { window: { app_name: 'gedit', window_title: 'notes.txt', exe_path: '/usr/bin/gedit' } });
      for (let second = 0; second < 10; second += 1) await runClock(main, 1000);
      await until(main, () => main.getByText('Tracking your time in Gedit').isVisible(), 'the toast of the visit', { clock: true });
      await shot(main, 'journey-switch-away', { settleMs: 200 });
      await app.control.op('window.focus', { label: 'main', focused: true });
      await until(main, () => main.getByText('Welcome back.', { exact: true }).isVisible(), 'the welcome back', { clock: true });
      const list = main.getByRole('list', { name: 'What I caught' });
      await list.getByText('Gedit').waitFor();
      await list.getByRole('img', { name: 'Gedit' }).waitFor();
      await main.getByText(/^Welcome back: 1\ds in another app$/).waitFor();
      await bothThemes(main, 'journey-switch-back');

      // The dock: a pick inside the window.
      await main.getByRole('button', { name: 'Try another here' }).click();
      await main.getByRole('button', { name: 'Figma', exact: true }).click();
      await main.getByText('Tracking your time in Figma.').waitFor();
      await bothThemes(main, 'journey-switch-dock');
    }, { home });
  } finally {
    rmSync(home.base, { recursive: true, force: true });
  }
});

test('the widget lesson: hover the candle, switch to "Admin & email" from its menu, then its three buttons in turn', async (t) => {
  const home = tempHome();
  const user = await newUser('lesson-widget');
  const dataDb = dataDbOf(home, user.id);
  try {
    await withApp(t, async (app) => {
      const { main, projectId } = await switchWithPractice(app, user, dataDb, 'journey-widget');
      await main.getByRole('button', { name: 'Next lesson', exact: true }).click();
      await until(main, () => main.locator('[data-lesson="widget"]').isVisible(), 'the widget lesson', { clock: true });
      await runClock(main, 400);
      await bothThemes(main, 'journey-widget-hover');

      await main.locator('[data-lesson="widget"] .lesson-widget').hover();
      await until(main, async () => (await main.locator('[data-lesson="widget"]').getAttribute('data-stage')) === '1', 'stage switch', { clock: true });
      await runClock(main, 400);
      await bothThemes(main, 'journey-widget-switch');
      await main.locator('[data-lesson="widget"] .lesson-widget__pill').click();
      await runClock(main, 400);
      await bothThemes(main, 'journey-widget-menu');
      await main.getByRole('menuitemradio', { name: /Admin & email/ }).click();
      await main.getByText('Now on Admin & email').waitFor();
      assert.equal(openPracticeOn(dataDb, projectId), '1', 'the practice keeps its own project');
      await waitUntil(() => savedSnapshot(dataDb).answers.lesson.widget >= 2, 'the tour stage saved');

      const hinted = () => main.locator('[data-lesson="widget"] .widget-icon-button.is-hinted').getAttribute('aria-label');
      // The tour's timers run on the page clock from the pick.
      await runClock(main, 100);
      assert.equal(await hinted(), 'Take a break');
      await bothThemes(main, 'journey-widget-tour');
      await runClock(main, 1700);
      assert.equal(await hinted(), 'Stop tracking');
      await runClock(main, 1700);
      assert.equal(await hinted(), 'Open tracking panel');
      await runClock(main, 1700);
      await main.getByText('That’s me. I stay above every app.').waitFor();
      await bothThemes(main, 'journey-widget-done');
      await waitUntil(() => savedSnapshot(dataDb).answers.lesson.widget === 3, 'the done stage saved');
    }, { home });
  } finally {
    rmSync(home.base, { recursive: true, force: true });
  }
});
