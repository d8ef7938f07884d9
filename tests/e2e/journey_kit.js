// Steps the journey's e2e files share: walking the questions on the screens, the timer lesson's
// stages up to the candle, the lit practice on to the switch lesson, and the shortcut's keys.
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { runClock, shot, signedInMain, sql, waitUntil, withDarkTheme } from './harness.js';

export const WIDE = { width: 1280, height: 820 };
export const dataDbOf = (home, userId) => join(home.env.XDG_DATA_HOME, 'Zendaro', 'profiles', userId, 'data.db');
export const stepShown = (main, step) => main.locator(`[data-journey-step="${step}"]`).waitFor();
export const press = (main, name) => main.getByRole('button', { name, exact: true }).click();

export async function continueTo(main, step, name = 'Continue') {
  await press(main, name);
  await stepShown(main, step);
}

/**
 * A new account's quickest walk through the questions, on the screens, to the timer lesson;
 * `each(step)` runs once each step shows.
 */
export async function walkToTimer(main, { each = async () => {} } = {}) {
  const to = async (step, name) => {
    await continueTo(main, step, name);
    await each(step);
  };
  await stepShown(main, 'name');
  await each('name');
  await main.getByLabel('First name').fill('Ada');
  await to('source');
  await press(main, 'A friend');
  await to('help');
  await main.getByRole('button', { name: /^See where time goes/ }).click();
  await to('work');
  await press(main, 'Design');
  await press(main, 'Employee');
  await to('tracker');
  await press(main, 'Clockify');
  await press(main, 'Too manual');
  await to('frustrations');
  await to('privacy', 'Skip for now');
  await main.getByRole('radio', { name: /^Help improve Zendaro/ }).click();
  await main.locator('#journey-consent').check();
  await to('schedule', 'Agree and continue');
  await to('workspace');
  await to('project');
  await main.getByLabel('Project name').fill('Client site');
  await to('timer');
}

export const savedSnapshot = (dataDb) =>
  JSON.parse(sql(dataDb, "SELECT response_value FROM onboarding_responses_local WHERE question_key = 'onboarding-v3'"));

export const lessonStage = (main) => main.locator('[data-lesson="timer"]').getAttribute('data-stage');
export const part = (main, name) => main.locator(`[data-tp~="${name}"]`);
export const pointerLabel = (main) => main.locator('.tl-pointer__label');

/**
 * Waits until `check` holds; with the page clock installed, the clock runs 250 ms between looks, so
 * the lesson's 200 ms measuring and its delays move on.
 */
export async function until(main, check, what, { clock = false, tries = 120 } = {}) {
  for (let attempt = 0; attempt < tries; attempt += 1) {
    if (await check()) return;
    if (clock) await runClock(main, 250);
    else await main.waitForTimeout(250);
  }
  throw new Error(`timed out waiting for ${what}`);
}

export async function atStage(main, stage, options) {
  await until(main, async () => (await lessonStage(main)) === String(stage), `the lesson at stage ${stage}`, options);
}

export async function pointerSays(main, text, options) {
  await until(main, async () => (await pointerLabel(main).innerText().catch(() => '')) === text, `the pointer saying "${text}"`, options);
}

/**
 * The lesson's stages on the screen, 0 to 4: the project, the total's "Got it", a preset, the
 * timers' "Got it". `each(stage)` runs at each stage once its guide shows.
 */
export async function revealToCandle(main, { clock = false, each = async () => {} } = {}) {
  const options = { clock };
  await atStage(main, 0, options);
  await pointerSays(main, 'Pick your project', options);
  await each(0);
  await part(main, 'tp-project').click();
  await pointerSays(main, 'Choose your project', options);
  await each('0-picker');
  await part(main, 'tp-picker-list').getByRole('menuitemradio', { name: /Client site/ }).click();
  await atStage(main, 1, options);
  await until(main, () => main.getByRole('button', { name: 'Got it' }).isVisible(), 'the total\'s tag', options);
  await each(1);
  await press(main, 'Got it');
  await atStage(main, 2, options);
  await pointerSays(main, 'Choose how you like to work', options);
  await each(2);
  await part(main, 'tp-template').click();
  await pointerSays(main, 'Pick a rhythm', options);
  await each('2-presets');
  await part(main, 'tp-presets').getByRole('button').first().click();
  await atStage(main, 3, options);
  await until(main, () => main.getByRole('button', { name: 'Got it' }).isVisible(), 'the timers\' tag', options);
  await each(3);
  await press(main, 'Got it');
  await atStage(main, 4, options);
  await pointerSays(main, 'Click the candle to light it', options);
  await each(4);
}

export const openPracticeOn = (dataDb, projectId) =>
  sql(dataDb, `SELECT count(*) FROM time_entries WHERE end_time IS NULL AND is_active = 1 AND project_id = '${projectId}'`);

export async function bothThemes(main, name) {
  await shot(main, `${name}-light`, { settleMs: 300 });
  await withDarkTheme(main, () => shot(main, `${name}-dark`, { settleMs: 300 }));
}

/** Walks the questions, then opens the journey again on the page clock from the snapshot saved at `timer`. */
export async function lessonFromSnapshot({ control, pages }, user, dataDb, { each } = {}) {
  const main = pages.get('main');
  await main.setViewportSize(WIDE);
  await signedInMain(control, main, { user, onboard: false });
  await walkToTimer(main, { each });
  await waitUntil(() => savedSnapshot(dataDb).step === 'timer', 'the snapshot saved at the timer step');
  // From here the page's timers and Date run on the page clock, which the case moves.
  await main.clock.install();
  await main.reload();
  // The reload's start-up takes real time (a loaded machine can spend more than the clocked looks
  // below allow); the clock runs by itself until it is paused.
  await stepShown(main, 'timer');
  await until(main, () => main.locator('[data-lesson="timer"]').isVisible(), 'the timer lesson', { clock: true });
  // Installed, the clock still runs by itself; paused, it moves only when the case runs it.
  await main.clock.pauseAt(await main.evaluate(() => Date.now() + 500));
  return main;
}

export async function lightTheCandle(main, dataDb, name) {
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

/** The journey on the switch step with the practice running: lit at the timer lesson, moved on by itself. */
export async function switchWithPractice(app, user, dataDb, name, { each } = {}) {
  const main = await lessonFromSnapshot(app, user, dataDb, { each });
  const projectId = await lightTheCandle(main, dataDb, `${name}-timer`);
  await runClock(main, 1700);
  await until(main, () => main.locator('[data-lesson="switch"]').isVisible(), 'the switch lesson', { clock: true });
  await waitUntil(() => savedSnapshot(dataDb).step === 'switch', 'the snapshot saved at the switch step');
  return { main, projectId };
}


export const capsPressed = (main) => main.locator('.ob-keycap').evaluateAll((caps) => caps.map((cap) => cap.getAttribute('data-pressed') === 'true'));
/** Ctrl+Alt+Shift+L on the page, one key after another; the caps held so far after each. */
export async function pressDefaultShortcut(main) {
  const seen = [];
  for (const key of ['Control', 'Alt', 'Shift']) {
    await main.keyboard.down(key);
    seen.push(await capsPressed(main));
  }
  await main.keyboard.down('L');
  seen.push(await capsPressed(main));
  for (const key of ['L', 'Shift', 'Alt', 'Control']) await main.keyboard.up(key);
  return seen;
}
